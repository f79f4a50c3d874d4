// GetAuthStatus and LogoutAuth: a provider's sign-in state as reported, and signing out.
#pragma once

#include "engine/engine_state.h"
#include "ostrel/common/error.h"

namespace ostrel::ai_engine::engine {

namespace v1 = ::gitclient::v1;

Result<v1::GetAiAuthStatusResponse> get_auth_status(EngineState& engine, const v1::GetAiAuthStatusRequest& request);
Result<v1::LogoutAiAuthResponse> logout_auth(EngineState& engine, const v1::LogoutAiAuthRequest& request);

// Records the mode and signed-in account label of one provider and saves the file; creates the
// entry with the provider's defaults when there is none.
Result<> set_provider_auth_account_label(EngineState& engine, const std::string& provider, const std::string& auth_mode,
                                         const std::string& label);

}  // namespace ostrel::ai_engine::engine
