// ostrel-cred: the credential store service.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "store/credential_runtime.h"
#include "service/credential_server.h"
#include "store/native_secret_store.h"
#include "store/session_bus.h"
#include "ostrel/common/endpoints.h"
#include "ostrel/common/listen_address.h"
#include "ostrel/common/logging.h"
#include "ostrel/common/rpc/servers.h"

namespace {

// Returns 1 so that main can end with `return fail(...)`; the "Caused by" block appears only when
// a cause is given.
int fail(const std::string& message, const std::string& cause = {}) {
  std::fprintf(stderr, "Error: %s\n", message.c_str());
  if (!cause.empty()) std::fprintf(stderr, "\nCaused by:\n    %s\n", cause.c_str());
  return 1;
}

}  // namespace

int main() {
  using namespace ostrel::cred;
  ostrel::init_logging("ostrel_cred", "error");

  auto target = ostrel::backend_listen_target(ostrel::kCredEndpoint);
  if (!target) return fail("invalid credential service address", target.error().message);
  const std::string addr = *target;

  auto resolved = store::resolve_run_dir();
  if (!resolved) return fail(resolved.error().message);
  const std::filesystem::path run_dir = *resolved;

  // Before any thread starts: the check may rewrite the bus address in the environment.
  auto bus = store::check_session_bus();
  // A refused bus does not end the process: the store is then built from the bus error and the
  // server still starts.
  if (!bus) spdlog::error("Secure credential storage refused error={}", bus.error().message);
  auto keychain =
      bus ? std::make_shared<store::NativeSecretStore>() : std::make_shared<store::NativeSecretStore>(bus.error());
  auto runtime = std::make_shared<const store::CredentialRuntime>(run_dir, std::move(keychain));
  // Built before the server listens, since the constructor settles leftover markers without a
  // lock. The records must come from the same run_dir as the runtime, or the markers would be
  // judged against the wrong list.
  service::CredentialServer service(runtime, metadata::load_metadata(run_dir));

  auto server = ostrel::start_backend_server(addr, {&service});
  if (!server) return fail("credential service failed", server.error().message);
  spdlog::info("Credential service listening addr={}", addr);
  (*server)->Wait();
  // Wait returning counts as a failure, so the process exits with 1 whatever stopped the server.
  return fail("credential service failed", "the server stopped");
}
