// The ChatGPT browser sign-in: the authorize address with its proof key, the background task that
// waits for the callback, exchanges the code for tokens and the ID token for a reusable key, and
// the final state it leaves for the status methods.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/engine_state.h"
#include "ostrel/common/error.h"

namespace ostrel::ai_engine::signin {

namespace v1 = ::gitclient::v1;

inline constexpr char kDefaultAuthBase[] = "https://auth.openai.com";
inline constexpr char kAuthBaseVariable[] = "OSTREL_OPENAI_AUTH_BASE_URL";
inline constexpr char kClientIdVariable[] = "OSTREL_OPENAI_CHATGPT_CLIENT_ID";
// Tests only, read by development builds alone: the provider expects its redirect on the default
// port, so the product never moves it; suites running side by side each give their own (0: the
// system picks one).
inline constexpr char kCallbackPortVariable[] = "OSTREL_OPENAI_CALLBACK_PORT";
inline constexpr std::chrono::seconds kCallbackTime{240};

std::string openai_client_id();
// The sign-in service's base address: the variable when set and not blank, else the default.
std::string auth_base_url();

// The callback port: the variable when set and not blank, else kCallbackPort; a value that is no
// port number is FAILED_PRECONDITION naming the variable.
Result<std::uint16_t> callback_port();

struct SignInOptions {
  std::chrono::milliseconds callback_time = kCallbackTime;
};

Result<v1::StartAiBrowserAuthResponse> start_browser_auth(engine::EngineState& engine,
                                                          const v1::StartAiBrowserAuthRequest& request,
                                                          const SignInOptions& options = {});

// ID-token readings.
std::optional<nlohmann::json> decode_id_token_claims(std::string_view id_token);
std::string extract_account_label(std::string_view id_token, std::string_view fallback);
struct OrgProject {
  std::optional<std::string> organization_id;
  std::optional<std::string> project_id;
};
OrgProject extract_openai_org_project_claims(std::string_view id_token);
std::optional<std::string> extract_token_from_codex_exchange(const nlohmann::json& reply);

}  // namespace ostrel::ai_engine::signin
