#include "engine/configuration.h"

#include <cmath>

#include "credentials/secret_store.h"
#include "engine/unicode_case.h"
#include "ostrel/common/text.h"
#include "providers/catalogue.h"
#include "providers/endpoint_policy.h"

namespace ostrel::ai_engine::engine {

v1::GetAiConfigResponse get_config(EngineState& engine) {
  config::EngineConfig copy;
  {
    std::lock_guard lock(engine.config_mu);
    copy = engine.config;
  }
  std::map<std::string, auth::BrowserAuthState> table;
  {
    std::lock_guard lock(engine.auth_mu);
    table = engine.browser_auth;
  }
  v1::GetAiConfigResponse reply;
  reply.set_default_provider(copy.default_provider);
  for (const auto& [id, entry] : copy.providers) {
    auto it = table.find(id);
    auth::BrowserAuthState state =
        it != table.end() ? it->second : auth::load_persisted_auth_state(*engine.cred, &entry, id);
    auto* p = reply.add_configured_providers();
    p->set_provider(id);
    p->set_model(entry.model);
    p->set_temperature(entry.temperature);
    p->set_endpoint(entry.endpoint);
    p->set_prompt_template(entry.prompt_template);
    p->set_auth_mode(entry.auth_mode);
    p->set_auth_account_label(is_blank(entry.auth_account_label) ? state.account_label : entry.auth_account_label);
    p->set_auth_state(auth::auth_status_state(state));
    p->set_token_persistence(auth::token_persistence(state));
    p->set_has_api_key(state.has_api_key);
  }
  return reply;
}

Result<v1::AiConfigResponse> set_config(EngineState& engine, const v1::AiConfigRequest& request) {
  const std::string provider = unicode_lower(request.provider());
  std::string auth_mode(trim_unicode_white_space(request.auth_mode()));
  if (auth_mode.empty()) auth_mode = "api_key";
  const bool adc = provider == "google" && auth_mode == "adc";
  const bool codex = provider == "openai" && auth_mode == "chatgpt_codex";
  // Refused before anything changes: a non-finite temperature cannot be written to the file,
  // and an endpoint that breaks the address rules would later send keys where they do not belong.
  if (!std::isfinite(request.temperature())) return invalid_argument("Temperature must be a finite number.");
  if (auto ok = providers::check_endpoint_for_settings(request.endpoint()); !ok) return ok.error();

  std::lock_guard lock(engine.config_mu);
  config::ProviderConfigInner entry;
  entry.model = request.model();
  entry.endpoint = request.endpoint();
  entry.prompt_template = request.prompt_template();
  entry.temperature = request.temperature();
  entry.auth_mode = auth_mode;
  if (auth_mode == "chatgpt_codex") {
    if (auto it = engine.config.providers.find(provider); it != engine.config.providers.end())
      entry.auth_account_label = it->second.auth_account_label;
  }
  engine.config.providers[provider] = std::move(entry);
  if (request.is_default() || engine.config.default_provider.empty()) engine.config.default_provider = provider;
  if (auto saved = config::save(engine.config_path, engine.config); !saved) return saved.error();

  if (request.update_api_key() && !adc && !codex) {
    if (is_blank(request.api_key())) return invalid_argument(provider + " requires a non-empty API key before saving.");
    if (auto stored = credentials::store_ai_api_key(*engine.cred, provider, request.api_key()); !stored)
      return stored.error();
  }
  v1::AiConfigResponse reply;
  reply.set_success(true);
  reply.set_message("AI configuration saved successfully.");
  return reply;
}

}  // namespace ostrel::ai_engine::engine
