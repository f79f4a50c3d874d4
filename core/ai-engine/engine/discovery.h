// ListModels and TestConnection: try provider settings before relying on them. Every outcome
// but a blank provider is an ordinary answer that the interface can show.
#pragma once

#include <string>
#include <vector>

#include "engine/engine_state.h"
#include "ostrel/common/error.h"

namespace ostrel::ai_engine::engine {

namespace v1 = ::gitclient::v1;

inline constexpr std::chrono::seconds kModelListTimeout{30};

std::vector<std::string> normalize_model_ids(const std::vector<std::string>& ids);

// The model list URL that was fetched and the ids it gave.
struct ModelList {
  std::string url;
  std::vector<std::string> ids;
};
Result<ModelList> request_provider_models(const chat::HttpClient& http, std::string_view provider,
                                          std::string_view secret, const config::ProviderConfigInner& settings);

Result<v1::ListAiModelsResponse> list_models(EngineState& engine, const v1::ListAiModelsRequest& request);
Result<v1::TestAiConnectionResponse> test_connection(EngineState& engine, const v1::TestAiConnectionRequest& request);

}  // namespace ostrel::ai_engine::engine
