// Which provider a request uses, with which settings and which secret, and the text of the
// missing-credential failure.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "config/engine_config.h"
#include "engine/engine_state.h"
#include "ostrel/common/error.h"

namespace ostrel::ai_engine::engine {

using ResolvedProvider = std::pair<std::string, config::ProviderConfigInner>;

struct TestProviderInputs {
  std::string provider;
  std::string api_key;
  std::string model;
  std::string endpoint;
  std::string auth_mode;
};

Result<ResolvedProvider> resolve_provider_config(EngineState& engine, std::string_view requested_provider);
Result<ResolvedProvider> resolve_test_provider_inputs(EngineState& engine, const TestProviderInputs& inputs);
// Empty text: no key is needed.
Result<std::string> resolve_provider_secret(EngineState& engine, std::string_view provider, std::string_view action,
                                            const config::ProviderConfigInner& config);
std::string missing_provider_auth_message(std::string_view provider, std::string_view auth_mode,
                                          std::string_view action);

}  // namespace ostrel::ai_engine::engine
