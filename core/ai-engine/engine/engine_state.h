// What every request handler shares: the configuration and the sign-in table behind their locks,
// the one credential-service client and the HTTP clients. Lock order: `config_mu`, then the
// credential client's lock; nothing that holds the credential lock waits for `config_mu`.
#pragma once

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "auth/browser_auth_state.h"
#include "chat/http_client.h"
#include "config/engine_config.h"
#include "ostrel/common/executor.h"
#include "ostrel/common/rpc/channels.h"

namespace ostrel::ai_engine::engine {

struct EngineState {
  EngineState(std::shared_ptr<CredentialServiceClient> cred_client, std::filesystem::path path,
              config::EngineConfig loaded)
      : cred(std::move(cred_client)), config_path(std::move(path)), config(std::move(loaded)) {}

  std::shared_ptr<CredentialServiceClient> cred;
  chat::HttpClient http;

  std::mutex config_mu;
  const std::filesystem::path config_path;
  config::EngineConfig config;

  std::mutex auth_mu;
  std::map<std::string, auth::BrowserAuthState> browser_auth;
  // Set by sign-out to end the pending browser sign-in; replaced by each new sign-in (under auth_mu).
  std::shared_ptr<std::atomic<bool>> signin_cancel;

  // The sign-in task runs here; declared last so it is stopped and joined before the members it uses go.
  TaskExecutor signin_tasks{1};
};

}  // namespace ostrel::ai_engine::engine
