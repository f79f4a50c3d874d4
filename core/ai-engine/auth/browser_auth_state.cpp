/*
 * Rebuilds a provider's sign-in state from its configuration entry and the credential service, and
 * turns a state into the status and persistence words reported for it. load_persisted_auth_state
 * fills the flags and the message; auth_status_state later reads both, the message by its wording,
 * so a changed text here can change a reported status. Nothing is kept between calls.
 */
#include "auth/browser_auth_state.h"

#include "credentials/secret_store.h"
#include "ostrel/common/text.h"

namespace ostrel::ai_engine::auth {

namespace {
constexpr char kNoReusableToken[] = "Signed in with ChatGPT, but Ostrel has not obtained a reusable OpenAI token yet.";
}

std::string auth_status_state(const BrowserAuthState& s) {
  if (s.pending) return "pending";
  // The phrase counts anywhere in the message and in any ASCII case. It is tested before the
  // authenticated flag, so such a state is signed out even while that flag is set.
  if (ascii_lower(s.message).find("signed out") != std::string::npos) return "signed_out";
  if (s.authenticated && !is_blank(s.session_api_key)) return "ready_session_only";
  if (s.authenticated && s.has_api_key) return "ready";
  if (s.authenticated) return "degraded";
  if (trim_unicode_white_space(s.auth_mode) == "adc") return "ready";
  // This text must stay the one load_persisted_auth_state writes; otherwise a provider with an
  // auth_mode other than adc and no credentials would fall through to "error".
  if (is_blank(s.message) || trim_unicode_white_space(s.message) == "Authentication is not configured yet.")
    return "unconfigured";
  if (is_blank(s.auth_mode)) return "unconfigured";
  return "error";
}

std::string token_persistence(const BrowserAuthState& s) {
  if (!is_blank(s.session_api_key)) return "session_only";
  if (s.has_api_key) return "persisted";
  return "none";
}

BrowserAuthState load_persisted_auth_state(CredentialServiceClient& cred, const config::ProviderConfigInner* entry,
                                           std::string_view provider) {
  BrowserAuthState s;
  s.provider = std::string(provider);
  auto key = credentials::get_ai_api_key(cred, provider);
  // A failed lookup counts as no key, as does a blank one.
  s.has_api_key = key.ok() && !is_blank(*key);
  s.auth_mode = entry ? entry->auth_mode : "";
  std::string configured_label = entry ? entry->auth_account_label : "";
  bool adc = entry && provider == "google" && trim_unicode_white_space(entry->auth_mode) == "adc";
  std::optional<credentials::StoredOpenAiBrowserAuthSession> session;
  if (provider == "openai" && trim_unicode_white_space(s.auth_mode) == "chatgpt_codex") {
    auto loaded = credentials::load_openai_auth_session(cred);
    if (loaded) session = std::move(*loaded);
  }
  // A stored key outranks a session. A session without one sets authenticated but leaves
  // has_api_key false, the combination reported as "degraded".
  if (s.has_api_key) {
    s.message = "Authentication is ready.";
    s.authenticated = true;
  } else if (session) {
    std::string_view err = trim_unicode_white_space(session->last_token_exchange_error);
    s.message = err.empty() ? std::string(kNoReusableToken) : std::string(kNoReusableToken) + " " + std::string(err);
    s.authenticated = true;
  } else if (adc) {
    s.message = "Google ADC authentication is ready.";
    s.authenticated = true;
  } else {
    s.message = "Authentication is not configured yet.";
  }
  if (!is_blank(configured_label)) s.account_label = configured_label;
  else if (session) s.account_label = session->account_label;
  return s;
}

}  // namespace ostrel::ai_engine::auth
