// ostrel-ai-engine: the AIService (provider settings, completions, model discovery, sign-in).
#include <cstdio>
#include <memory>
#include <string>

#include <curl/curl.h>

#include "config/engine_config.h"
#include "engine/engine_state.h"
#include "engine/startup.h"
#include "ostrel/common/endpoints.h"
#include "ostrel/common/listen_address.h"
#include "ostrel/common/logging.h"
#include "ostrel/common/rpc/channels.h"
#include "ostrel/common/rpc/servers.h"
#include "ostrel/common/rpc/token.h"
#include "service/ai_service.h"

namespace {

int fail(const std::string& message) {
  std::fprintf(stderr, "Error: %s\n", message.c_str());
  return 1;
}

// libcurl's process-wide set-up, paired with its clean-up at exit.
struct CurlGlobal {
  CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
  ~CurlGlobal() { curl_global_cleanup(); }
};

}  // namespace

int main() {
  using namespace ostrel::ai_engine;
  CurlGlobal curl;
  ostrel::init_logging("ostrel_ai_engine", "error");

  auto listen = ostrel::backend_listen_target(ostrel::kAiEngineEndpoint);
  if (!listen) {
    std::fprintf(stderr, "Expected a valid ai-engine address: %s\n", listen.error().message.c_str());
    return 1;
  }
  if (!listen->starts_with(ostrel::kUnixAddressPrefix) && !ostrel::is_loopback_address(*listen)) {
    return fail("refusing to listen on " + *listen + ": only loopback addresses are allowed");
  }
  // The run directory and the token are checked before the credential service is reached: its
  // socket lies in that folder, and one another user made holds whatever they put there.
  if (auto token = ostrel::service_token(); !token) return fail(token.error().message);
  const std::string cred_address = ostrel::client_address_from_env(ostrel::kCredEndpoint);

  auto channel = engine::connect_with_retry(cred_address);
  if (!channel) return fail(channel.error().message);

  auto config_file = config::config_path();
  if (!config_file) return fail(config_file.error().message);
  const std::filesystem::path path = *config_file;
  auto state = std::make_shared<engine::EngineState>(std::make_shared<ostrel::CredentialServiceClient>(*channel), path,
                                                     config::load(path));
  service::AiService service(state);

  spdlog::info("ai-engine listening addr={}", *listen);
  auto server = ostrel::start_backend_server(*listen, {&service});
  if (!server) return fail(server.error().message);
  (*server)->Wait();
  return 0;
}
