// One provider's sign-in state in memory, the words it is reported with, and its rebuild from
// the configuration and the credential service after a restart.
#pragma once

#include <string>
#include <string_view>

#include "config/engine_config.h"
#include "ostrel/common/rpc/channels.h"

namespace ostrel::ai_engine::auth {

struct BrowserAuthState {
  std::string provider;
  std::string auth_mode;
  std::string message;
  std::string account_label;
  std::string auth_url;
  std::string session_api_key;  // secret: never part of a reply
  bool pending = false;
  bool authenticated = false;
  bool has_api_key = false;
};

// "pending", "signed_out", "ready", "ready_session_only", "degraded", "unconfigured" or "error".
std::string auth_status_state(const BrowserAuthState& state);
// "session_only", "persisted" or "none".
std::string token_persistence(const BrowserAuthState& state);

// Built from a copy of the provider's entry (none when absent) and the credential service;
// never fails: what goes wrong is folded into the state.
BrowserAuthState load_persisted_auth_state(CredentialServiceClient& cred, const config::ProviderConfigInner* entry,
                                           std::string_view provider);

}  // namespace ostrel::ai_engine::auth
