/*
 * Sends one prompt to an AI provider and returns the trimmed text of its answer. The provider name
 * selects a family, which decides the address, the authentication and the JSON body, and after the
 * exchange the place in the reply where the text is looked for. The address has to pass the
 * endpoint check before send_json performs the exchange and parses the body. A failure at any of
 * these steps ends the call with an Error, and nothing is retried.
 */
#include "chat/completion.h"

#include <cmath>
#include <cstdlib>

#include "ostrel/common/process.h"
#include "ostrel/common/json_reader.h"
#include "ostrel/common/text.h"
#include "providers/catalogue.h"
#include "providers/endpoint_policy.h"

namespace ostrel::ai_engine::chat {
namespace {

using nlohmann::json;

// Gives null for a missing member or a value that is not an object, so lookups can be chained over
// a reply of unexpected shape. The pointer refers into obj and is valid only as long as that
// document.
const json* member(const json& obj, const char* name) {
  if (!obj.is_object()) return nullptr;
  auto it = obj.find(name);
  return it == obj.end() ? nullptr : &*it;
}

const json* first_element(const json* arr) { return arr && arr->is_array() && !arr->empty() ? &(*arr)[0] : nullptr; }

// Puts a newline between texts and skips blocks without a string "text"; a null or non-array input
// gives an empty string. The separator depends on first, not on out being empty, so the texts ""
// and "a" give "\na".
std::string join_texts(const json* arr, bool require_text_type) {
  std::string out;
  bool first = true;
  if (!arr || !arr->is_array()) return out;
  for (const auto& block : *arr) {
    if (require_text_type) {
      const json* type = member(block, "type");
      if (!type || !type->is_string() || type->get<std::string>() != "text") continue;
    }
    const json* text = member(block, "text");
    if (!text || !text->is_string()) continue;
    if (!first) out += "\n";
    out += text->get<std::string>();
    first = false;
  }
  return out;
}

// Strips a leading byte-order mark; every reply is read as UTF-8.
std::string decode_body(std::string body) {
  if (body.rfind("\xEF\xBB\xBF", 0) == 0) body.erase(0, 3);
  return body;
}

enum class Family { OpenAiCompatible, Anthropic, Google };

}  // namespace

// JSON has no NaN or infinity, hence the null. Widening keeps the float's exact value, so 0.7f is
// sent as about 0.69999999 rather than 0.7.
json temperature_value(float temperature) {
  if (!std::isfinite(temperature)) return nullptr;
  return static_cast<double>(temperature);
}

std::string truncate_error_body(std::string_view body) {
  std::string_view t = trim_unicode_white_space(body);
  // The limit applies after trimming and leaves out the three dots. If a two-byte character
  // occupies bytes 279 and 280, utf8_prefix cuts before it, giving 279 bytes and then "...".
  if (t.size() <= 280) return std::string(t);
  return std::string(utf8_prefix(t, 280)) + "...";
}

Result<json> send_json(const HttpClient& http, const HttpRequest& request) {
  auto reply = http.send(request);
  if (!reply) return reply.error();
  std::string body = decode_body(std::move(reply->body));
  // The status is judged before the body is parsed, so an error page that is not JSON still
  // reports its status. Up to 400 bytes of the body go into the message, since providers explain
  // refusals there.
  if (reply->status < 200 || reply->status > 299) {
    std::string shown = body.size() <= 400 ? body : std::string(utf8_prefix(body, 400)) + "...";
    std::string status = std::to_string(reply->status);
    if (!reply->reason.empty()) status += " " + reply->reason;
    return internal_error("AI API returned " + status + ": " + shown);
  }
  auto doc = ostrel::json::parse_limited(body);
  if (!doc) return internal_error("Failed to parse AI response JSON: " + doc.error().message);
  return std::move(*doc);
}

Result<std::string> resolve_google_access_token() {
  // A variable holding only white space counts as unset and falls through to gcloud.
  if (const char* env = std::getenv("OSTREL_GOOGLE_ACCESS_TOKEN")) {
    std::string_view t = trim_unicode_white_space(env);
    if (!t.empty()) return std::string(t);
  }
  // `timeout` bounds a gcloud that hangs on a prompt or a dead network.
  ProcessRun run{
      {"timeout", "30", "gcloud", "auth", "application-default", "print-access-token"}, {}, std::nullopt, std::nullopt};
  ProcessResult r = run_process(run);
  // Two ways for a program to be absent: started is false when the run itself failed, with the
  // cause in start_errno, while 127 is how `timeout` reports that it could not find gcloud.
  if (!r.started || r.exit_code == 127) {
    std::string why = r.started ? "gcloud was not found on the search path" : std::string(std::strerror(r.start_errno));
    return failed_precondition(
        "Google ADC is not available. Run `gcloud auth application-default login` or set OSTREL_GOOGLE_ACCESS_TOKEN. " +
        why);
  }
  // 124 is the exit status `timeout` uses when the limit ran out. It needs its own test before the
  // general one below, which would show gcloud's error output instead of naming the time limit.
  if (r.exit_code == 124) {
    return failed_precondition(
        "Google ADC is not ready. Run `gcloud auth application-default login`. gcloud did not answer within 30 s");
  }
  if (r.exit_code != 0) {
    return failed_precondition("Google ADC is not ready. Run `gcloud auth application-default login`. " +
                               std::string(trim_unicode_white_space(r.err)));
  }
  std::string_view token = trim_unicode_white_space(r.out);
  if (token.empty()) return failed_precondition("Google ADC did not return an access token.");
  return std::string(token);
}

Result<std::string> request_ai_completion(const HttpClient& http, std::string_view provider,
                                          const config::ProviderConfigInner& settings, std::string_view secret,
                                          const Prompt& prompt) {
  // Settled first, so an unknown provider is refused before an address is built or a token
  // fetched. A new family needs a case in both switches below.
  Family family;
  if (provider == "openai" || provider == "openrouter" || provider == "local" || provider == "azure")
    family = Family::OpenAiCompatible;
  else if (provider == "anthropic") family = Family::Anthropic;
  else if (provider == "google") family = Family::Google;
  else return Error{ErrorCode::kUnimplemented, "AI provider not implemented"};

  HttpRequest request;
  request.headers.push_back({"Content-Type", "application/json"});
  json body;
  std::string checked_url;  // the address checked by the endpoint rules (before a Google key is added)
  switch (family) {
    case Family::OpenAiCompatible: {
      if (provider == "azure") {
        request.url = std::string(trim_unicode_white_space(settings.endpoint));
        // Azure has no default address to fall back on, unlike the other providers of this family.
        if (request.url.empty()) return failed_precondition("Azure provider requires a configured endpoint.");
      } else {
        request.url = providers::openai_compatible_endpoint(settings.endpoint, providers::default_chat_url(provider));
      }
      checked_url = request.url;
      if (auto h = providers::openai_style_auth(provider, secret)) request.headers.push_back(*h);
      body = {{"model", settings.model},
              {"messages", json::array({{{"role", "system"}, {"content", prompt.system}},
                                        {{"role", "user"}, {"content", prompt.user}}})},
              {"temperature", temperature_value(settings.temperature)},
              {"max_tokens", prompt.max_tokens}};
      break;
    }
    case Family::Anthropic:
      request.url = providers::anthropic_endpoint(settings.endpoint);
      checked_url = request.url;
      request.headers.push_back({"x-api-key", std::string(secret)});
      request.headers.push_back({"anthropic-version", std::string(providers::kAnthropicVersion)});
      body = {{"model", settings.model},
              {"system", prompt.system},
              {"messages", json::array({{{"role", "user"}, {"content", prompt.user}}})},
              {"temperature", temperature_value(settings.temperature)},
              {"max_tokens", prompt.max_tokens}};
      break;
    case Family::Google: {
      bool adc = providers::is_adc_mode(provider, settings.auth_mode);
      // Built without the key, so the address that is checked does not contain the secret.
      // Checking here as well as after the switch means a refused address fails before gcloud is
      // run for a token.
      checked_url = providers::google_endpoint(settings.endpoint, settings.model, std::nullopt);
      if (auto ok = providers::check_url_before_sending(checked_url); !ok) return ok.error();
      if (adc) {
        auto token = resolve_google_access_token();
        if (!token) return token.error();
        request.headers.push_back({"Authorization", "Bearer " + *token});
        request.url = checked_url;
      } else {
        // Here the key is handed to the address builder; in ADC mode the secret argument is not
        // used and the token goes in a header.
        request.url = providers::google_endpoint(settings.endpoint, settings.model, secret);
      }
      // The system prompt has no field of its own in this body: it is put before the user's text,
      // with a blank line between, in a single user turn.
      body = {{"contents", json::array({{{"role", "user"},
                                         {"parts", json::array({{{"text", prompt.system + "\n\n" + prompt.user}}})}}})},
              {"generationConfig",
               {{"temperature", temperature_value(settings.temperature)}, {"maxOutputTokens", prompt.max_tokens}}}};
      break;
    }
  }
  // The one check the other two families get, so it must stay ahead of send_json.
  if (auto ok = providers::check_url_before_sending(checked_url); !ok) return ok.error();
  request.body = body.dump();

  auto reply = send_json(http, request);
  if (!reply) return reply.error();
  // A reference into reply; the member pointers taken below also point into it, so reply must stay
  // alive and unmoved until the text is copied out.
  const json& v = *reply;
  switch (family) {
    case Family::OpenAiCompatible: {
      const json* choice = first_element(member(v, "choices"));
      const json* message = choice ? member(*choice, "message") : nullptr;
      const json* content = message ? member(*message, "content") : nullptr;
      // Content may be one string or an array of blocks. A string is returned even if trimming
      // leaves it empty, while an array without visible text ends in the error below.
      if (content && content->is_string()) return std::string(trim_unicode_white_space(content->get<std::string>()));
      if (content && content->is_array()) {
        std::string joined = join_texts(content, false);
        if (!is_blank(joined)) return std::string(trim_unicode_white_space(joined));
      }
      return internal_error("AI response did not contain chat completion content.");
    }
    case Family::Anthropic: {
      // Blocks of other types are passed over, even if they carry a "text" member.
      std::string joined = join_texts(member(v, "content"), true);
      if (is_blank(joined)) return internal_error("Anthropic response did not contain any text blocks.");
      return std::string(trim_unicode_white_space(joined));
    }
    case Family::Google: {
      // Only the first candidate is used; its parts are joined with newlines.
      const json* candidate = first_element(member(v, "candidates"));
      const json* content = candidate ? member(*candidate, "content") : nullptr;
      std::string joined = join_texts(content ? member(*content, "parts") : nullptr, false);
      if (is_blank(joined)) return internal_error("Google response did not contain generated text.");
      return std::string(trim_unicode_white_space(joined));
    }
  }
  // Each case above returns, but the language lets an enum hold a value outside its names, so the
  // function still needs a result here.
  return internal_error("AI response did not contain chat completion content.");
}

}  // namespace ostrel::ai_engine::chat
