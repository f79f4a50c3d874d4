/*
 * Runs a ChatGPT browser sign-in from the authorize address to a stored key. start_browser_auth
 * binds the local callback port, publishes a pending state in engine.browser_auth and posts a
 * background task. That task waits for the redirect, exchanges its code for tokens and then the ID
 * token for an API key, and replaces the pending state with the outcome. The port must be bound
 * before the address is built, because the redirect URI names the bound port. browser_auth and
 * signin_cancel are touched here only under engine.auth_mu, and network calls run without that
 * lock.
 */
#include "signin/browser_signin.h"

#include <cstdlib>

#include <spdlog/spdlog.h>

#include "chat/completion.h"
#include "credentials/secret_store.h"
#include "engine/auth_status.h"
#include "engine/unicode_case.h"
#include "ostrel/common/encoding.h"
#include "ostrel/common/json_reader.h"
#include "ostrel/common/listen_address.h"
#include "ostrel/common/text.h"
#include "providers/catalogue.h"
#include "providers/endpoint_policy.h"
#include "signin/callback_listener.h"
#include "signin/pkce.h"

#ifndef OSTREL_DEVELOPMENT_BUILD
// A build that does not define the macro counts as a release build, so callback_port ignores its
// environment variable there.
#define OSTREL_DEVELOPMENT_BUILD 0
#endif

namespace ostrel::ai_engine::signin {
namespace {

using nlohmann::json;

constexpr char kDefaultClientId[] = "ostrel-desktop";
constexpr char kScope[] = "openid profile email offline_access api.connectors.read api.connectors.invoke";
// Also the reply text for a repeated start: start_browser_auth returns the stored message while a
// sign-in is pending.
constexpr char kPendingMessage[] = "Waiting for your ChatGPT browser authorization\u2026";
constexpr char kStorageUnavailable[] = "Native secure credential storage is unavailable";
constexpr char kNoReusableToken[] = "Signed in with ChatGPT, but Ostrel has not obtained a reusable OpenAI token yet.";
// Limits one request. A sign-in sends up to two in turn, so the work after the callback can take
// about 60 seconds of network time.
constexpr std::chrono::seconds kTokenRequestTime{30};

// A UUID's 36 characters less its 4 hyphens leave 32 hex digits.
std::string uuid_hex() {
  std::string u = new_uuid_v4();
  std::string out;
  for (char c : u)
    if (c != '-') out += c;
  return out;
}

// A blank prefix gives the warning alone, which finish_sign_in uses to append it to a message it
// has already built.
std::string with_secure_storage_warning(std::string_view prefix) {
  const std::string warning =
      "Native secure storage is unavailable, so Ostrel can only keep this ChatGPT session until the app closes.";
  if (is_blank(prefix)) return warning;
  return std::string(trim_unicode_white_space(prefix)) + " " + warning;
}

// Matches the phrase anywhere in the message, so an error that wraps it still counts. If the
// store's wording moved away from the constant, a missing store would end the sign-in instead of
// falling back to a session-only key.
bool storage_unavailable(const Error& e) { return e.message.find(kStorageUnavailable) != std::string::npos; }

// What the task needs after the browser has left: the state to compare with the callback, and the
// verifier and redirect URI that the token request must repeat to match the authorize request.
struct Flow {
  std::string state;
  std::string code_verifier;
  std::string redirect_uri;
  std::string auth_url;
};

// After a successful exchange_code the first two were present in the reply; refresh_token is empty
// when the reply had none.
struct TokenReply {
  std::string access_token, id_token, refresh_token;
};

// A sign-in that got as far as tokens. session_api_key is filled only when a key was obtained but
// secure storage is unavailable; has_api_key is true in both the stored and the session-only case.
struct Outcome {
  std::string account_label, message, session_api_key;
  bool has_api_key = false;
};

// Sends one token-endpoint form; a transport failure is worded with the caller's prefix.
Result<chat::HttpReply> post_form(const chat::HttpClient& http, const std::string& body, const char* not_sent_prefix) {
  chat::HttpRequest req;
  req.url = auth_base_url() + "/oauth/token";
  req.total_timeout = kTokenRequestTime;
  req.headers.push_back({"Content-Type", "application/x-www-form-urlencoded"});
  req.headers.push_back({"Accept", "application/json"});
  req.body = body;
  // The base address can come from an environment variable, so it is checked before a form
  // carrying a code or token is sent.
  if (auto ok = providers::check_url_before_sending(req.url); !ok) return ok.error();
  auto reply = http.send(req);
  if (!reply) {
    std::string why = reply.error().message;
    // The client's own prefix is 20 characters long and is cut so that only the caller's remains:
    // "AI API call failed: timeout" becomes "OpenAI OAuth token exchange failed: timeout".
    if (why.rfind("AI API call failed: ", 0) == 0) why.erase(0, 20);
    return internal_error(not_sent_prefix + why);
  }
  return reply;
}

// Gives "404 Not Found", or just "404" when the reply has no reason phrase.
std::string status_text(const chat::HttpReply& r) {
  return std::to_string(r.status) + (r.reason.empty() ? "" : " " + r.reason);
}

// Trades the authorization code for tokens. The provider hashes code_verifier and compares it with
// the challenge from the authorize address, so both must come from the same Flow.
Result<TokenReply> exchange_code(const chat::HttpClient& http, const Flow& flow, const std::string& code) {
  std::string form = "grant_type=authorization_code&client_id=" + form_encode(openai_client_id()) +
                     "&code=" + form_encode(code) + "&code_verifier=" + form_encode(flow.code_verifier) +
                     "&redirect_uri=" + form_encode(flow.redirect_uri);
  auto reply = post_form(http, form, "OpenAI OAuth token exchange failed: ");
  if (!reply) return reply.error();
  // post_form fails only for a refused address or a transport error, so HTTP error statuses arrive
  // here as ordinary replies.
  if (reply->status < 200 || reply->status > 299)
    return Error{ErrorCode::kPermissionDenied, "OpenAI OAuth token exchange returned " + status_text(*reply) + ": " +
                                                   chat::truncate_error_body(reply->body)};
  auto read = ostrel::json::parse_limited(reply->body);
  if (!read) return internal_error("Invalid OpenAI OAuth response: " + read.error().message);
  json doc = std::move(*read);
  TokenReply t;
  for (auto [name, field, required] :
       {std::tuple{"access_token", &t.access_token, true}, std::tuple{"id_token", &t.id_token, true},
        std::tuple{"refresh_token", &t.refresh_token, false}}) {
    auto it = doc.is_object() ? doc.find(name) : doc.end();
    // A null value counts as missing. For access_token and id_token that ends the exchange; for
    // refresh_token the field stays empty. A value of another type is an error for all three.
    if (!doc.is_object() || it == doc.end() || it->is_null()) {
      if (required) return internal_error(std::string("Invalid OpenAI OAuth response: missing field `") + name + "`");
      continue;
    }
    if (!it->is_string())
      return internal_error(std::string("Invalid OpenAI OAuth response: `") + name + "` must be a string");
    *field = it->get<std::string>();
  }
  return t;
}

// Names the keys of a reply without any of its values: a 2xx reply may still carry secrets.
std::string describe_keys(const json& doc) {
  if (!doc.is_object()) return std::string("a JSON ") + std::string(doc.type_name());
  std::string keys;
  // An object with the members a and b reads as "an object with keys [a, b]".
  for (const auto& [k, v] : doc.items()) keys += (keys.empty() ? "" : ", ") + k;
  return "an object with keys [" + keys + "]";
}

// Trades the ID token for a reusable API key. Both preconditions, a non-blank token and an
// organization claim, are tested before anything is sent, and their messages end up in the text
// shown to the user.
Result<std::string> exchange_api_key(const chat::HttpClient& http,
                                     const credentials::StoredOpenAiBrowserAuthSession& session) {
  std::string id_token(trim_unicode_white_space(session.id_token));
  if (id_token.empty())
    return failed_precondition(
        "OpenAI OAuth completed without an id_token, so Ostrel cannot request an API key for ChatGPT/Codex mode.");
  auto org = extract_openai_org_project_claims(id_token);
  if (!org.organization_id)
    return failed_precondition(
        "OpenAI ChatGPT sign-in completed, but the returned ID token does not include an organization_id yet. Complete OpenAI "
        "Platform onboarding or choose a workspace with API access, then try again.");
  // The URNs contain colons and so go through form_encode; the literal values beside them have no
  // characters that need it.
  std::string form = "grant_type=" + form_encode("urn:ietf:params:oauth:grant-type:token-exchange") +
                     "&requested_token=openai-api-key&subject_token=" + form_encode(id_token) +
                     "&subject_token_type=" + form_encode("urn:ietf:params:oauth:token-type:id_token") +
                     "&client_id=" + form_encode(openai_client_id()) +
                     "&organization_id=" + form_encode(*org.organization_id);
  // The project is optional, unlike the organization: without one the parameter is left out rather
  // than sent empty.
  if (org.project_id) form += "&project_id=" + form_encode(*org.project_id);
  auto reply = post_form(http, form, "OpenAI API key token exchange failed: ");
  if (!reply) return reply.error();
  if (reply->status < 200 || reply->status > 299)
    return Error{ErrorCode::kPermissionDenied, "OpenAI API key token exchange returned " + status_text(*reply) + ": " +
                                                   chat::truncate_error_body(reply->body)};
  auto read = ostrel::json::parse_limited(reply->body);
  if (!read) return internal_error("Invalid OpenAI API key token exchange response: " + read.error().message);
  json doc = std::move(*read);
  // The reply's shape is not fixed, so the key is searched for in several places. When none fits,
  // the error lists key names only.
  auto key = extract_token_from_codex_exchange(doc);
  if (!key)
    return failed_precondition(
        "OpenAI token exchange completed, but no usable OpenAI API key was returned. Response: " + describe_keys(doc));
  return *key;
}

// Does the network and storage work after the callback, without holding engine.auth_mu. A failed
// code exchange fails the sign-in, but a failed key exchange does not: it yields an Outcome with
// has_api_key false and the reason in its message.
Result<Outcome> finish_sign_in(engine::EngineState& engine, const std::string& provider, const Flow& flow,
                               const std::string& code, const std::atomic<bool>& cancelled) {
  auto tokens = exchange_code(engine.http, flow, code);
  if (!tokens) return tokens.error();
  // The exchange may have taken many seconds; a sign-out in that time stops the flow before any
  // token is stored.
  if (cancelled) return Error{ErrorCode::kCancelled, "Signed out from ChatGPT successfully."};
  Outcome out;
  out.account_label = extract_account_label(tokens->id_token, "ChatGPT");
  credentials::StoredOpenAiBrowserAuthSession session{tokens->access_token, tokens->id_token, tokens->refresh_token,
                                                      out.account_label, ""};
  bool warn = false;
  // Stored before the key exchange, so the session survives even if no key can be had. An
  // unavailable store only sets warn; another storage error ends the sign-in.
  if (auto stored = credentials::store_openai_auth_session(*engine.cred, session); !stored) {
    if (!storage_unavailable(stored.error())) return stored.error();
    warn = true;
  }
  if (auto saved = engine::set_provider_auth_account_label(engine, provider, "chatgpt_codex", out.account_label);
      !saved)
    return saved.error();
  auto key = exchange_api_key(engine.http, session);
  if (key) {
    out.has_api_key = true;
    if (auto stored = credentials::store_ai_api_key(*engine.cred, provider, *key); stored) {
      out.message = warn ? with_secure_storage_warning("Signed in with ChatGPT successfully.")
                         : "Signed in with ChatGPT successfully.";
    } else if (storage_unavailable(stored.error())) {
      // The key could not be stored, so it travels in the outcome to BrowserAuthState and is held
      // in memory there.
      out.session_api_key = *key;
      out.message =
          with_secure_storage_warning("Signed in with ChatGPT, but Ostrel could not store the reusable OpenAI token.");
    } else {
      return stored.error();
    }
    return out;
  }
  // No key was obtained, but the user is signed in: the message joins the fixed sentence, the
  // trimmed reason and, if needed, the storage warning.
  std::string_view why = trim_unicode_white_space(key.error().message);
  out.message = why.empty() ? std::string(kNoReusableToken) : std::string(kNoReusableToken) + " " + std::string(why);
  if (warn) out.message += " " + with_secure_storage_warning("");
  // The session is stored a second time, now with the reason the key exchange failed. An
  // unavailable store is tolerated, as in the first attempt.
  session.last_token_exchange_error = key.error().message;
  if (auto stored = credentials::store_openai_auth_session(*engine.cred, session);
      !stored && !storage_unavailable(stored.error()))
    return stored.error();
  return out;
}

// The body of the background task. It owns the listener and its own copy of the flow, but only
// refers to the engine, which must therefore outlive the task.
void run_sign_in_task(engine::EngineState& engine, std::string provider, Flow flow, CallbackListener listener,
                      std::shared_ptr<std::atomic<bool>> cancelled, std::chrono::steady_clock::time_point deadline,
                      std::stop_token stop) {
  // The 5 seconds limit how long one silent connection can hold up the wait; the deadline limits
  // the wait as a whole.
  auto callback =
      wait_for_openai_callback(listener, flow.state, {deadline, cancelled.get(), std::chrono::seconds(5), stop});
  Result<Outcome> outcome =
      callback ? finish_sign_in(engine, provider, flow, callback->code, *cancelled) : Result<Outcome>(callback.error());
  // A sign-out while this ran owns the final state: nothing more is stored or shown.
  std::lock_guard lock(engine.auth_mu);
  // Tested under auth_mu, in the same locked section as the write below, and also true when the
  // engine is stopping.
  if (cancelled->load() || stop.stop_requested()) return;
  auth::BrowserAuthState s;
  s.provider = provider;
  s.auth_mode = "chatgpt_codex";
  if (outcome) {
    s.message = outcome->message;
    s.account_label = outcome->account_label;
    s.session_api_key = outcome->session_api_key;
    s.authenticated = true;
    s.has_api_key = outcome->has_api_key;
  } else {
    s.message = outcome.error().message;
    spdlog::warn("ChatGPT sign-in ended without success error={}", s.message);
  }
  // Replaces the whole pending entry, on failure too, so the authorize address of a finished flow
  // is no longer offered for reuse.
  engine.browser_auth[provider] = s;
  // Compares pointers so that a task clears only its own flag; a later sign-in may have put a new
  // one there.
  if (engine.signin_cancel == cancelled) engine.signin_cancel.reset();
}

}  // namespace

std::string openai_client_id() {
  if (const char* v = std::getenv(kClientIdVariable); v && !is_blank(v))
    return std::string(trim_unicode_white_space(v));
  return kDefaultClientId;
}

std::string auth_base_url() {
  std::string base = kDefaultAuthBase;
  if (const char* v = std::getenv(kAuthBaseVariable); v && !is_blank(v))
    base = std::string(trim_unicode_white_space(v));
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

// May return 0 in a development build, so the port really in use has to be read from the bound
// listener.
Result<std::uint16_t> callback_port() {
  // Development builds only: a release build always listens where the provider redirects.
  const char* v = OSTREL_DEVELOPMENT_BUILD ? std::getenv(kCallbackPortVariable) : nullptr;
  if (!v || is_blank(v)) return kCallbackPort;
  auto port = parse_port(v);
  if (!port) return failed_precondition(std::string(kCallbackPortVariable) + " is not a port number: \"" + v + "\"");
  return *port;
}

// Returns once the background task is queued; later failures show up in browser_auth, not in this
// reply.
Result<v1::StartAiBrowserAuthResponse> start_browser_auth(engine::EngineState& engine,
                                                          const v1::StartAiBrowserAuthRequest& request,
                                                          const SignInOptions& options) {
  // The provider is matched without regard to case or outer white space, and the lower-case form
  // is the key into browser_auth. The mode is only trimmed, so "ChatGPT_Codex" is refused.
  std::string provider = engine::unicode_lower(trim_unicode_white_space(request.provider()));
  std::string auth_mode(trim_unicode_white_space(request.auth_mode()));
  // An empty mode means api_key, which the next test refuses: browser sign-in has to be asked for
  // explicitly.
  if (auth_mode.empty()) auth_mode = "api_key";
  if (provider != "openai" || auth_mode != "chatgpt_codex")
    return failed_precondition("Browser sign-in is currently available only for OpenAI ChatGPT/Codex auth.");
  {
    std::lock_guard lock(engine.auth_mu);
    auto it = engine.browser_auth.find(provider);
    // A repeated start returns the address already waiting. Binding again would fail on the port
    // the first flow holds.
    if (it != engine.browser_auth.end() && it->second.pending && !is_blank(it->second.auth_url)) {
      v1::StartAiBrowserAuthResponse reply;
      reply.set_ok(true);
      reply.set_message(it->second.message);
      reply.set_auth_url(it->second.auth_url);
      return reply;
    }
  }
  const std::string base = auth_base_url();
  // Checked before the port is taken, so a bad base address costs nothing to refuse.
  if (auto ok = providers::check_url_before_sending(base); !ok)
    return internal_error("Failed to build OpenAI auth URL: " + ok.error().message);
  auto port = callback_port();
  if (!port) return port.error();
  auto listener = CallbackListener::bind(*port);
  if (!listener) {
    // bind uses FAILED_PRECONDITION when an address cannot be bound or listened on; only then does
    // advice about freeing the port make sense.
    if (listener.error().code != ErrorCode::kFailedPrecondition) return listener.error();
    return failed_precondition("Failed to reserve localhost:" + std::to_string(*port) +
                               " for ChatGPT sign-in callback: " + listener.error().message +
                               ". Close other Codex/Ostrel sign-in flows or free that port and try again.");
  }
  Flow flow;
  flow.state = "ostrel-" + uuid_hex();
  // Two UUIDs give 64 hex digits, within the 43 to 128 characters that PKCE allows; a single one,
  // with 32, would be too short.
  flow.code_verifier = uuid_hex() + uuid_hex();
  // Uses the listener's port rather than the requested one, which may be 0.
  flow.redirect_uri = "http://localhost:" + std::to_string(listener->port()) + "/auth/callback";
  flow.auth_url = base + "/oauth/authorize?response_type=code&client_id=" + form_encode(openai_client_id()) +
                  "&redirect_uri=" + form_encode(flow.redirect_uri) + "&scope=" + form_encode(kScope) +
                  "&code_challenge=" + code_challenge(flow.code_verifier) +
                  "&code_challenge_method=S256&state=" + form_encode(flow.state) +
                  "&id_token_add_organizations=true&codex_cli_simplified_flow=true";
  auto cancelled = std::make_shared<std::atomic<bool>>(false);
  {
    // Published before the task is posted. In the other order a quick task could write its final
    // state first and have it overwritten by this pending one.
    std::lock_guard lock(engine.auth_mu);
    auth::BrowserAuthState s;
    s.provider = provider;
    s.auth_mode = auth_mode;
    s.message = kPendingMessage;
    s.auth_url = flow.auth_url;
    s.pending = true;
    engine.browser_auth[provider] = s;
    engine.signin_cancel = cancelled;
  }
  // Fixed here and not in the task, so time spent queued counts against the limit.
  auto deadline = std::chrono::steady_clock::now() + options.callback_time;
  // The lambda's captures are const, since it is not mutable; going through a pointer still lets
  // it move the listener out.
  auto shared_listener = std::make_shared<CallbackListener>(std::move(*listener));
  bool posted =
      engine.signin_tasks.post([&engine, provider, flow, shared_listener, cancelled, deadline](std::stop_token stop) {
        run_sign_in_task(engine, provider, flow, std::move(*shared_listener), cancelled, deadline, stop);
      });
  if (!posted) return internal_error("The engine is stopping.");
  v1::StartAiBrowserAuthResponse reply;
  reply.set_ok(true);
  reply.set_message("OpenAI browser sign-in started.");
  reply.set_auth_url(flow.auth_url);
  return reply;
}

// Decodes the second dot-separated part of the token as unpadded base64url and parses it as JSON.
// A token without a dot, a character outside the alphabet (including "=" padding) or invalid JSON
// gives nullopt; a missing second dot is accepted.
std::optional<json> decode_id_token_claims(std::string_view id_token) {
  auto dot = id_token.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  std::string_view payload = id_token.substr(dot + 1);
  payload = payload.substr(0, payload.find('.'));
  std::string bytes;
  unsigned buffer = 0;
  int bits = 0;
  for (char c : payload) {
    int v;
    if (c >= 'A' && c <= 'Z') v = c - 'A';
    else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
    else if (c >= '0' && c <= '9') v = c - '0' + 52;
    else if (c == '-') v = 62;
    else if (c == '_') v = 63;
    else return std::nullopt;
    // Each character adds 6 bits and a byte is taken once 8 are waiting. For "e30" the values 30,
    // 55 and 52 give 123 after two characters and 125 after three, which is "{}"; the 2 bits left
    // over are dropped. Older bits shifted out of the unsigned buffer do no harm.
    buffer = (buffer << 6) | static_cast<unsigned>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes += static_cast<char>((buffer >> bits) & 0xFF);
    }
  }
  auto read = ostrel::json::parse_limited(bytes);
  if (!read) return std::nullopt;
  return std::move(*read);
}

// The first claim in this order that is a non-blank string wins: a blank email with a sub of "u1"
// gives "u1". An unreadable token gives the fallback.
std::string extract_account_label(std::string_view id_token, std::string_view fallback) {
  auto claims = decode_id_token_claims(id_token);
  if (claims && claims->is_object()) {
    for (const char* key : {"email", "preferred_username", "name", "sub"}) {
      auto it = claims->find(key);
      if (it != claims->end() && it->is_string() && !is_blank(it->get<std::string>()))
        return std::string(trim_unicode_white_space(it->get<std::string>()));
    }
  }
  return std::string(fallback);
}

OrgProject extract_openai_org_project_claims(std::string_view id_token) {
  OrgProject out;
  auto claims = decode_id_token_claims(id_token);
  if (!claims || !claims->is_object()) return out;
  const json* scope = &*claims;
  // When this nested object exists, only it is searched; top-level claims of the same names are
  // then ignored.
  if (auto it = claims->find(std::string(providers::kOpenAiOrigin) + "/auth"); it != claims->end() && it->is_object())
    scope = &*it;
  auto text = [&](const char* key) -> std::optional<std::string> {
    auto it = scope->find(key);
    if (it == scope->end() || !it->is_string() || is_blank(it->get<std::string>())) return std::nullopt;
    return std::string(trim_unicode_white_space(it->get<std::string>()));
  };
  out.organization_id = text("organization_id");
  out.project_id = text("project_id");
  return out;
}

// A reply that is itself a non-blank string is taken as the key. Otherwise the dotted paths are
// tried in order, so their order decides which value wins when several are present.
std::optional<std::string> extract_token_from_codex_exchange(const json& reply) {
  if (reply.is_string() && !is_blank(reply.get<std::string>()))
    return std::string(trim_unicode_white_space(reply.get<std::string>()));
  static const char* const kPaths[] = {"api_key",
                                       "access_token",
                                       "token",
                                       "secret",
                                       "session_token",
                                       "tokens.api_key",
                                       "tokens.access_token",
                                       "tokens.token",
                                       "tokens.secret",
                                       "data.api_key",
                                       "data.access_token",
                                       "data.token",
                                       "data.secret",
                                       "session.api_key",
                                       "session.access_token",
                                       "session.token",
                                       "token.value",
                                       "token.access_token",
                                       "credential.api_key",
                                       "credential.access_token"};
  for (const char* path : kPaths) {
    const json* at = &reply;
    std::string_view rest = path;
    // Walks one path a segment at a time. With {"token":{"value":"k"}} the path "token" ends on an
    // object and is passed over, while "token.value" steps through "token" to the string "k".
    while (at && !rest.empty()) {
      auto dot = rest.find('.');
      std::string key(rest.substr(0, dot));
      rest = dot == std::string_view::npos ? std::string_view() : rest.substr(dot + 1);
      if (!at->is_object()) {
        at = nullptr;
        break;
      }
      auto it = at->find(key);
      at = it == at->end() ? nullptr : &*it;
    }
    if (at && at->is_string() && !is_blank(at->get<std::string>()))
      return std::string(trim_unicode_white_space(at->get<std::string>()));
  }
  return std::nullopt;
}

}  // namespace ostrel::ai_engine::signin
