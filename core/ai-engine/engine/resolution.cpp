#include "engine/resolution.h"

#include "credentials/secret_store.h"
#include "engine/unicode_case.h"
#include "ostrel/common/text.h"
#include "providers/catalogue.h"

namespace ostrel::ai_engine::engine {

Result<ResolvedProvider> resolve_provider_config(EngineState& engine, std::string_view requested_provider) {
  std::lock_guard lock(engine.config_mu);
  std::string provider(trim_unicode_white_space(requested_provider));
  if (provider.empty()) {
    if (is_blank(engine.config.default_provider)) return failed_precondition("No default AI provider configured.");
    provider = engine.config.default_provider;
  }
  auto it = engine.config.providers.find(provider);
  if (it == engine.config.providers.end()) return not_found("Provider '" + provider + "' not configured");
  return ResolvedProvider{provider, it->second};
}

Result<ResolvedProvider> resolve_test_provider_inputs(EngineState& engine, const TestProviderInputs& inputs) {
  std::string provider = unicode_lower(trim_unicode_white_space(inputs.provider));
  if (provider.empty()) return invalid_argument("AI provider is required to test the connection.");
  std::optional<config::ProviderConfigInner> entry;
  {
    std::lock_guard lock(engine.config_mu);
    auto it = engine.config.providers.find(provider);
    if (it != engine.config.providers.end()) entry = it->second;
  }
  auto first = [](std::initializer_list<std::string_view> sources) {
    for (auto s : sources) {
      auto t = trim_unicode_white_space(s);
      if (!t.empty()) return std::string(t);
    }
    return std::string();
  };
  config::ProviderConfigInner s;
  s.model = first({inputs.model, entry ? std::string_view(entry->model) : std::string_view()});
  if (s.model.empty()) s.model = providers::default_model_for_provider(provider);
  s.endpoint = first({inputs.endpoint, entry ? std::string_view(entry->endpoint) : std::string_view()});
  s.temperature = entry ? entry->temperature : 0.2f;
  s.prompt_template = entry ? entry->prompt_template : "";
  s.auth_mode = first({inputs.auth_mode, entry ? std::string_view(entry->auth_mode) : std::string_view()});
  if (s.auth_mode.empty()) s.auth_mode = "api_key";
  s.auth_account_label = entry ? entry->auth_account_label : "";
  return ResolvedProvider{provider, s};
}

std::string missing_provider_auth_message(std::string_view provider, std::string_view auth_mode,
                                          std::string_view action) {
  if (providers::is_codex_mode(provider, auth_mode))
    return "OpenAI ChatGPT/Codex sign-in is required before " + std::string(action) +
           ". Sign in with ChatGPT in AI Vantry.";
  return std::string(provider) + " requires an API key before " + std::string(action) + ".";
}

Result<std::string> resolve_provider_secret(EngineState& engine, std::string_view provider, std::string_view action,
                                            const config::ProviderConfigInner& config) {
  if (providers::is_adc_mode(provider, config.auth_mode)) return std::string();
  if (auto stored = credentials::get_ai_api_key(*engine.cred, provider); stored && !is_blank(*stored)) return *stored;
  std::optional<auth::BrowserAuthState> state;
  {
    std::lock_guard lock(engine.auth_mu);
    auto it = engine.browser_auth.find(std::string(provider));
    if (it != engine.browser_auth.end()) state = it->second;
  }
  if (state && !is_blank(state->session_api_key)) return std::string(trim_unicode_white_space(state->session_api_key));
  if (provider == "local") return std::string();
  if (providers::is_codex_mode(provider, config.auth_mode)) {
    if (state && state->authenticated && !is_blank(state->message)) return failed_precondition(state->message);
    auto session = credentials::load_openai_auth_session(*engine.cred);
    if (!session) return session.error();
    if (*session) {
      std::string text = "Signed in with ChatGPT, but Ostrel has not obtained a reusable OpenAI token yet.";
      std::string_view err = trim_unicode_white_space((*session)->last_token_exchange_error);
      if (!err.empty()) text += " " + std::string(err);
      return failed_precondition(text);
    }
  }
  return failed_precondition(missing_provider_auth_message(provider, config.auth_mode, action));
}

}  // namespace ostrel::ai_engine::engine
