// ostrel-gateway: starts and supervises the backends, connects to them, and serves every
// gitclient.v1 service on the Unix socket "gateway.sock" in the run directory.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "bridge_config.h"
#include "clients.h"
#include "env.h"
#include "log.h"
#include "ostrel/common/logging.h"
#include "ostrel/common/run_dir.h"
#include "proxy_services.h"
#include "repo_remotes.h"
#include "supervisor.h"
#include "system_impl.h"
#include "telemetry.h"
#include "trust.h"

namespace ostrel::gateway {
namespace {

// Binds a throw-away socket at `path` to learn why the listener could not be bound; empty when it
// can be.
std::string unix_bind_error(const std::filesystem::path& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.string().size() >= sizeof addr.sun_path) return "socket path longer than 107 bytes";
  std::strcpy(addr.sun_path, path.c_str());
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::strerror(errno);
  int rc = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  int err = errno;
  ::close(fd);
  if (rc != 0) return std::string(std::strerror(err)) + " (os error " + std::to_string(err) + ")";
  ::unlink(path.c_str());
  return {};
}

// The proposal bridge is served by its own module, which this build does not contain yet; the
// start-up reads and checks its address all the same and reports that it is not running.
void start_proposal_bridge() {
  auto log = logger(kLogMain);
  if (env_flag("OSTREL_DISABLE_MCP_HANDSHAKE")) {
    log->info("MCP handshake bridge disabled via OSTREL_DISABLE_MCP_HANDSHAKE");
    return;
  }
  std::string raw = env_text("OSTREL_MCP_HANDSHAKE_ADDR").value_or(kDefaultBridgeAddr);
  auto parsed = parse_socket_address(raw);
  if (auto* error = std::get_if<std::string>(&parsed)) {
    log->warn("Invalid OSTREL_MCP_HANDSHAKE_ADDR; MCP handshake bridge disabled error={} raw={}", *error, raw);
    return;
  }
  log->warn("Failed to start MCP handshake bridge; write-handshake tools will remain unavailable error={}",
            "the proposal bridge is not part of this build");
}

int run() {
  init_logging(kLogMain, "info");
  auto log = logger(kLogMain);
  log->info("Ostrel Gateway starting...");
  const std::filesystem::path run_dir = ostrel_run_dir();
  // Backends get the token in their environment; set before any thread exists.
  ::setenv("OSTREL_SERVICE_TOKEN", service_token().c_str(), 1);

  SupervisorHandle handle;
  std::optional<Supervisor> supervisor;  // destroyed last: stops the backends on every exit path
  if (env_flag("OSTREL_SKIP_SUPERVISOR")) {
    log->warn("Supervisor disabled via OSTREL_SKIP_SUPERVISOR");
  } else {
    supervisor.emplace(handle);
    for (const char* name : kBackendPrograms) supervisor->start_service(name);
    log->info("Storage placeholder is disabled in the supervisor until the service exposes a real API");
  }

  InnerClients clients = InnerClients::connect_all();

  auto remotes = std::make_shared<RepoRemoteStore>();
  auto trust = std::make_shared<const TrustEnforcer>(load_trust_settings(run_dir / "security" / "trust.json"),
                                                     TrustAudit{run_dir / "audit" / "trust.jsonl"});
  // The forge adapter refresh, PullRequestService and CiService plug in here once the forge runtime
  // exists; until then those two services answer UNIMPLEMENTED through the forwarder's fallback.

  TelemetryStore telemetry = TelemetryStore::load(run_dir / "telemetry.json");
  log->info("Telemetry preference loaded enabled={}", telemetry.enabled());

  start_proposal_bridge();

  const std::filesystem::path socket_path = run_dir / "gateway.sock";
  struct stat st;
  if (::lstat(socket_path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) ::unlink(socket_path.c_str());
  if (std::string err = unix_bind_error(socket_path); !err.empty()) throw GatewayError("binding gateway UDS", err);

  SystemSvc system(SystemDeps{telemetry, clients, remotes, handle, trust, nullptr});
  Forwarder forwarder(clients);
  grpc::ServerBuilder builder;
  apply_server_defaults(builder);
  builder.AddListeningPort("unix:" + socket_path.string(), unix_server_credentials());
  builder.RegisterService(&system);
  builder.RegisterCallbackGenericService(&forwarder);
  std::unique_ptr<grpc::Server> server = builder.BuildAndStart();
  if (!server) throw GatewayError("binding gateway UDS", "the gRPC server could not listen on " + socket_path.string());
  log->info("Gateway listening on UDS path={}", socket_path.string());
  server->Wait();
  return 0;
}

}  // namespace
}  // namespace ostrel::gateway

int main() {
  try {
    return ostrel::gateway::run();
  } catch (const ostrel::gateway::GatewayError& e) {
    std::fprintf(stderr, "Error: %s\n", e.describe().c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Error: %s\n", e.what());
  }
  return 1;
}
