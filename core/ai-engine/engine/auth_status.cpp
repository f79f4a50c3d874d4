#include "engine/auth_status.h"

#include "credentials/secret_store.h"
#include "engine/unicode_case.h"
#include "ostrel/common/text.h"
#include "providers/catalogue.h"

namespace ostrel::ai_engine::engine {
namespace {

constexpr char kSignedOut[] = "Signed out from ChatGPT successfully.";

Result<std::string> normalised_provider(std::string_view provider) {
  std::string p = unicode_lower(trim_unicode_white_space(provider));
  if (p.empty()) return invalid_argument("Provider is required.");
  return p;
}

}  // namespace

Result<> set_provider_auth_account_label(EngineState& engine, const std::string& provider, const std::string& auth_mode,
                                         const std::string& label) {
  std::lock_guard lock(engine.config_mu);
  auto [it, created] = engine.config.providers.try_emplace(provider);
  if (created) {
    it->second.model = providers::default_model_for_provider(provider);
    it->second.temperature = 0.3f;
  }
  it->second.auth_mode = auth_mode;
  it->second.auth_account_label = label;
  if (engine.config.default_provider.empty()) engine.config.default_provider = provider;
  return config::save(engine.config_path, engine.config);
}

Result<v1::GetAiAuthStatusResponse> get_auth_status(EngineState& engine, const v1::GetAiAuthStatusRequest& request) {
  auto provider = normalised_provider(request.provider());
  if (!provider) return provider.error();
  std::optional<auth::BrowserAuthState> state;
  {
    std::lock_guard lock(engine.auth_mu);
    auto it = engine.browser_auth.find(*provider);
    if (it != engine.browser_auth.end()) state = it->second;
  }
  if (!state) {
    std::optional<config::ProviderConfigInner> entry;
    {
      std::lock_guard lock(engine.config_mu);
      auto it = engine.config.providers.find(*provider);
      if (it != engine.config.providers.end()) entry = it->second;
    }
    state = auth::load_persisted_auth_state(*engine.cred, entry ? &*entry : nullptr, *provider);
  }
  v1::GetAiAuthStatusResponse reply;
  reply.set_provider(state->provider);
  reply.set_auth_mode(state->auth_mode);
  reply.set_pending(state->pending);
  reply.set_authenticated(state->authenticated);
  reply.set_has_api_key(state->has_api_key);
  reply.set_message(state->message);
  reply.set_account_label(state->account_label);
  reply.set_auth_state(auth::auth_status_state(*state));
  reply.set_token_persistence(auth::token_persistence(*state));
  return reply;
}

Result<v1::LogoutAiAuthResponse> logout_auth(EngineState& engine, const v1::LogoutAiAuthRequest& request) {
  auto provider = normalised_provider(request.provider());
  if (!provider) return provider.error();
  if (auto deleted = credentials::delete_ai_api_key(*engine.cred, *provider); !deleted) return deleted.error();
  std::string auth_mode = "chatgpt_codex";
  if (*provider == "openai") {
    if (auto deleted = credentials::delete_openai_auth_session(*engine.cred); !deleted) return deleted.error();
    if (auto saved = set_provider_auth_account_label(engine, *provider, "chatgpt_codex", ""); !saved)
      return saved.error();
  } else {
    // Another provider's settings stay as they are: only its key goes.
    std::lock_guard lock(engine.config_mu);
    auto it = engine.config.providers.find(*provider);
    auth_mode = it == engine.config.providers.end() ? "" : it->second.auth_mode;
  }
  {
    std::lock_guard lock(engine.auth_mu);
    // A pending browser sign-in ends here: its task stores nothing more and frees its port.
    if (*provider == "openai" && engine.signin_cancel) {
      engine.signin_cancel->store(true);
      engine.signin_cancel.reset();
    }
    auth::BrowserAuthState signed_out;
    signed_out.provider = *provider;
    signed_out.auth_mode = auth_mode;
    signed_out.message = kSignedOut;
    engine.browser_auth[*provider] = signed_out;
  }
  v1::LogoutAiAuthResponse reply;
  reply.set_success(true);
  reply.set_message(kSignedOut);
  return reply;
}

}  // namespace ostrel::ai_engine::engine
