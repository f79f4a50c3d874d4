/*
 * Maps provider ids and configured endpoints to default models, request URLs and key headers by
 * plain string rules, with no network access and no shared state. The endpoint builders first trim
 * the configured value, use a default when nothing is left, and otherwise add just the path parts
 * that are missing. A user may thus enter a bare host, a versioned base or a full URL. The last
 * function reuses these builders to make the URL that is shown, with a Google key masked.
 */
#include "providers/catalogue.h"

#include "ostrel/common/text.h"

namespace ostrel::ai_engine::providers {
namespace {

std::string normalise(std::string_view configured) {
  std::string_view e = trim_unicode_white_space(configured);
  while (!e.empty() && e.back() == '/') e.remove_suffix(1);
  return std::string(e);
}

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}
bool contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

std::string replace_first(std::string s, std::string_view from, std::string_view to) {
  auto pos = s.find(from);
  if (pos != std::string::npos) s.replace(pos, from.size(), to);
  return s;
}

// An empty `from` would match at each position, so it returns the text unchanged.
std::string replace_all(std::string s, std::string_view from, std::string_view to) {
  if (from.empty()) return s;
  for (size_t pos = s.find(from); pos != std::string::npos; pos = s.find(from, pos + to.size()))
    s.replace(pos, from.size(), to);
  return s;
}

}  // namespace

// Ids are compared exactly, in lower case; an id not listed gets the last model.
std::string default_model_for_provider(std::string_view provider) {
  if (provider == "openai") return "gpt-5.5";
  if (provider == "anthropic") return "claude-3-opus";
  if (provider == "google") return "gemini-1.5-pro";
  if (provider == "openrouter") return "openai/gpt-4o";
  if (provider == "local") return "llama3";
  return "gpt-4o";
}

std::string openai_compatible_endpoint(std::string_view configured, std::string_view default_url) {
  // One named result: GCC 12 warns (array-bounds) on moving it out early, depending on what else
  // its unit inlines.
  std::string e = normalise(configured);
  if (e.empty()) e = default_url;
  else if (!contains(e, "/chat/completions")) e += ends_with(e, "/v1") ? "/chat/completions" : "/v1/chat/completions";
  return e;
}

std::string anthropic_endpoint(std::string_view configured) {
  std::string e = normalise(configured);
  if (e.empty()) return std::string(kAnthropicOrigin) + "/v1/messages";
  if (ends_with(e, "/messages")) return e;
  if (ends_with(e, "/v1")) return e + "/messages";
  return e + "/v1/messages";
}

// Takes the same setting as the chat URL, so a configured ".../v1/messages" has to be turned into
// ".../v1/models".
std::string anthropic_models_endpoint(std::string_view configured) {
  std::string e = normalise(configured);
  if (e.empty()) return std::string(kAnthropicOrigin) + "/v1/models";
  if (ends_with(e, "/models")) return e;
  if (ends_with(e, "/messages")) return replace_first(e, "/messages", "/models");
  if (ends_with(e, "/v1")) return e + "/models";
  return e + "/v1/models";
}

// The model goes into the path, unless the configured URL already names a ":generateContent" call,
// which then keeps its own model. No key, or a blank one, leaves the query alone.
std::string google_endpoint(std::string_view configured, std::string_view model, std::optional<std::string_view> key) {
  std::string e = normalise(configured);
  std::string u;
  if (e.empty()) u = std::string(kGoogleOrigin) + "/v1beta/models/" + std::string(model) + ":generateContent";
  else if (contains(e, ":generateContent")) u = e;
  else if (ends_with(e, "/v1beta")) u = e + "/models/" + std::string(model) + ":generateContent";
  else u = e + "/v1beta/models/" + std::string(model) + ":generateContent";
  if (key) {
    std::string_view k = trim_unicode_white_space(*key);
    // A URL that already has "key=" is not given a second one. The joining sign depends on an
    // existing query: "?alt=x" is followed by "&key=", a URL without a query by "?key=".
    if (!k.empty() && !contains(u, "key=")) u += (contains(u, "?") ? "&key=" : "?key=") + std::string(k);
  }
  return u;
}

std::string openai_models_endpoint(std::string_view configured, std::string_view default_url) {
  std::string e = normalise(configured);
  if (e.empty()) return std::string(default_url);
  if (ends_with(e, "/models")) return e;
  if (contains(e, "/chat/completions")) return replace_first(e, "/chat/completions", "/models");
  if (ends_with(e, "/v1")) return e + "/models";
  return e + "/v1/models";
}

std::string local_models_endpoint(std::string_view configured) {
  std::string e = normalise(configured);
  if (e.empty()) return std::string(kLocalOrigin) + "/api/tags";
  if (ends_with(e, "/api/tags")) return e;
  if (contains(e, "/v1/chat/completions")) return replace_first(e, "/v1/chat/completions", "/api/tags");
  if (ends_with(e, "/v1")) {
    while (ends_with(e, "/v1")) e.resize(e.size() - 3);
    return e + "/api/tags";
  }
  if (ends_with(e, "/api")) return e + "/tags";
  return e + "/api/tags";
}

std::string default_chat_url(std::string_view provider) {
  if (provider == "openai") return std::string(kOpenAiOrigin) + "/v1/chat/completions";
  if (provider == "openrouter") return std::string(kOpenRouterOrigin) + "/api/v1/chat/completions";
  if (provider == "local") return std::string(kLocalOrigin) + "/v1/chat/completions";
  return {};
}

// The mode counts only together with its provider: "adc" set on another provider is ignored.
// Surrounding white space is allowed, but case must match.
bool is_adc_mode(std::string_view provider, std::string_view auth_mode) {
  return provider == "google" && trim_unicode_white_space(auth_mode) == "adc";
}

bool is_codex_mode(std::string_view provider, std::string_view auth_mode) {
  return provider == "openai" && trim_unicode_white_space(auth_mode) == "chatgpt_codex";
}

std::optional<Header> openai_style_auth(std::string_view provider, std::string_view secret) {
  if (is_blank(secret)) return std::nullopt;
  if (provider == "azure") return Header{"api-key", std::string(secret)};
  return Header{"Authorization", "Bearer " + std::string(secret)};
}

std::string resolved_endpoint_for_provider(std::string_view provider, const config::ProviderConfigInner& config,
                                           std::string_view secret) {
  if (provider == "local" || provider == "openai" || provider == "openrouter")
    return openai_compatible_endpoint(config.endpoint, default_chat_url(provider));
  if (provider == "anthropic") return anthropic_endpoint(config.endpoint);
  if (provider == "google") {
    bool adc = trim_unicode_white_space(config.auth_mode) == "adc";
    // In adc mode no key is passed, so none is put into the URL.
    std::string u = google_endpoint(config.endpoint, config.model, adc ? std::nullopt : std::optional(secret));
    std::string_view key = trim_unicode_white_space(secret);
    // Masks each occurrence, so a key the user typed into the endpoint itself is hidden along with
    // the appended one: "?key=abc" becomes "?key=<hidden>".
    if (!adc && !key.empty()) u = replace_all(u, key, "<hidden>");
    return u;
  }
  return std::string(trim_unicode_white_space(config.endpoint));
}

}  // namespace ostrel::ai_engine::providers
