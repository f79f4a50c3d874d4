#include "engine/discovery.h"

#include <chrono>
#include <set>

#include "chat/completion.h"
#include "engine/resolution.h"
#include "ostrel/common/text.h"
#include "providers/catalogue.h"
#include "providers/endpoint_policy.h"

namespace ostrel::ai_engine::engine {
namespace {

using nlohmann::json;

struct ResolvedTest {
  std::string provider;
  config::ProviderConfigInner settings;
  std::string secret;
  std::optional<Error> secret_failure;
};

// The secret of a test: the request's own key, else the stored one, but the stored key only
// for the stored endpoint: a request naming another address without a key of its own gets the
// missing-credential answer, so a typed address can never collect the saved key.
Result<ResolvedTest> resolve_test(EngineState& engine, const TestProviderInputs& inputs, std::string_view action) {
  auto resolved = resolve_test_provider_inputs(engine, inputs);
  if (!resolved) return resolved.error();
  ResolvedTest t{resolved->first, resolved->second, "", std::nullopt};
  std::string_view own_key = trim_unicode_white_space(inputs.api_key);
  if (!own_key.empty()) {
    t.secret = std::string(own_key);
    return t;
  }
  std::string stored_endpoint;
  {
    std::lock_guard lock(engine.config_mu);
    auto it = engine.config.providers.find(t.provider);
    if (it != engine.config.providers.end())
      stored_endpoint = std::string(trim_unicode_white_space(it->second.endpoint));
  }
  std::string_view asked_endpoint = trim_unicode_white_space(inputs.endpoint);
  if (!asked_endpoint.empty() && asked_endpoint != stored_endpoint) {
    if (t.provider != "local")
      t.secret_failure = failed_precondition(missing_provider_auth_message(t.provider, t.settings.auth_mode, action));
    return t;
  }
  auto secret = resolve_provider_secret(engine, t.provider, action, t.settings);
  if (secret) t.secret = *secret;
  else t.secret_failure = secret.error();
  return t;
}

bool may_contact(const ResolvedTest& t) {
  return t.provider == "local" || providers::is_adc_mode(t.provider, t.settings.auth_mode) || !is_blank(t.secret);
}

}  // namespace

std::vector<std::string> normalize_model_ids(const std::vector<std::string>& ids) {
  std::vector<std::string> out;
  std::set<std::string> seen;
  for (const auto& id : ids) {
    std::string t(trim_unicode_white_space(id));
    if (t.empty() || !seen.insert(t).second) continue;
    out.push_back(std::move(t));
  }
  return out;
}

Result<ModelList> request_provider_models(const chat::HttpClient& http, std::string_view provider,
                                          std::string_view secret, const config::ProviderConfigInner& settings) {
  chat::HttpRequest request;
  request.method = "GET";
  request.total_timeout = kModelListTimeout;
  if (provider == "local") {
    request.url = providers::local_models_endpoint(settings.endpoint);
  } else if (provider == "openai") {
    request.url =
        providers::openai_models_endpoint(settings.endpoint, std::string(providers::kOpenAiOrigin) + "/v1/models");
  } else if (provider == "openrouter") {
    request.url = providers::openai_models_endpoint(settings.endpoint,
                                                    std::string(providers::kOpenRouterOrigin) + "/api/v1/models");
  } else if (provider == "anthropic") {
    request.url = providers::anthropic_models_endpoint(settings.endpoint);
  } else if (provider == "google" || provider == "azure") {
    return Error{ErrorCode::kUnimplemented, "Live model discovery is not available for this provider yet."};
  } else {
    return Error{ErrorCode::kUnimplemented, "AI provider not implemented"};
  }
  if (auto ok = providers::check_url_before_sending(request.url); !ok) return ok.error();
  if (provider == "anthropic") {
    request.headers.push_back({"x-api-key", std::string(secret)});
    request.headers.push_back({"anthropic-version", std::string(providers::kAnthropicVersion)});
  } else if (auto h = providers::openai_style_auth(provider, secret)) {
    request.headers.push_back(*h);
  }
  auto doc = chat::send_json(http, request);
  if (!doc) return doc.error();
  const char* list_key = provider == "local" ? "models" : "data";
  std::vector<std::string> ids;
  if (doc->is_object()) {
    auto it = doc->find(list_key);
    if (it != doc->end() && it->is_array()) {
      for (const auto& e : *it) {
        if (!e.is_object()) continue;
        for (const char* key :
             provider == "local" ? std::vector<const char*>{"model", "name"} : std::vector<const char*>{"id"}) {
          auto v = e.find(key);
          if (v != e.end() && v->is_string()) {
            ids.push_back(v->get<std::string>());
            break;
          }
        }
      }
    }
  }
  return ModelList{request.url, normalize_model_ids(ids)};
}

Result<v1::ListAiModelsResponse> list_models(EngineState& engine, const v1::ListAiModelsRequest& request) {
  auto t = resolve_test(engine, {request.provider(), request.api_key(), "", request.endpoint(), request.auth_mode()},
                        "discovering models");
  if (!t) return t.error();
  v1::ListAiModelsResponse reply;
  reply.set_resolved_provider(t->provider);
  const std::string shown = providers::resolved_endpoint_for_provider(t->provider, t->settings, t->secret);
  if (!may_contact(*t)) {
    reply.set_resolved_endpoint(shown);
    reply.set_message(t->secret_failure ? t->secret_failure->message : "");
    return reply;
  }
  auto list = request_provider_models(engine.http, t->provider, t->secret, t->settings);
  if (!list) {
    reply.set_resolved_endpoint(shown);
    reply.set_message(list.error().message);
    return reply;
  }
  for (const auto& id : list->ids) reply.add_models(id);
  reply.set_resolved_endpoint(list->url);
  reply.set_from_network(true);
  reply.set_message(list->ids.empty() ? "The provider responded, but did not return any model identifiers."
                                      : "Discovered " + std::to_string(list->ids.size()) + " live models.");
  return reply;
}

Result<v1::TestAiConnectionResponse> test_connection(EngineState& engine, const v1::TestAiConnectionRequest& request) {
  auto t = resolve_test(
      engine, {request.provider(), request.api_key(), request.model(), request.endpoint(), request.auth_mode()},
      "testing the connection");
  if (!t) return t.error();
  v1::TestAiConnectionResponse reply;
  reply.set_resolved_provider(t->provider);
  reply.set_resolved_model(t->settings.model);
  reply.set_resolved_endpoint(providers::resolved_endpoint_for_provider(t->provider, t->settings, t->secret));
  if (!may_contact(*t)) {
    reply.set_message(t->secret_failure ? t->secret_failure->message : "");
    return reply;
  }
  auto start = std::chrono::steady_clock::now();
  auto answer =
      chat::request_ai_completion(engine.http, t->provider, t->settings, t->secret,
                                  {"You are a connectivity probe. Reply with exactly READY.", "Reply with READY.", 12});
  auto elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  reply.set_latency_ms(elapsed > 4294967295LL ? 4294967295u : static_cast<uint32_t>(elapsed));
  if (answer) {
    reply.set_ok(true);
    reply.set_message("Connection OK: " + std::string(trim_unicode_white_space(*answer)));
  } else {
    reply.set_message(answer.error().message);
  }
  return reply;
}

}  // namespace ostrel::ai_engine::engine
