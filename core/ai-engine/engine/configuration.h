// GetConfig and SetConfig: the provider settings as the application reads and changes them.
#pragma once

#include "engine/engine_state.h"
#include "ostrel/common/error.h"

namespace ostrel::ai_engine::engine {

namespace v1 = ::gitclient::v1;

v1::GetAiConfigResponse get_config(EngineState& engine);
Result<v1::AiConfigResponse> set_config(EngineState& engine, const v1::AiConfigRequest& request);

}  // namespace ostrel::ai_engine::engine
