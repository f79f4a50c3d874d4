// ostrel-gateway: starts and supervises the backends, connects to them, and serves every
// gitclient.v1 service on the Unix socket "gateway.sock" in the run directory.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>

#include "forge/ci_service.h"
#include "forge/pull_request_service.h"
#include "forge/refresh.h"
#include "forwarding/backend_clients.h"
#include "forwarding/forwarder.h"
#include "ostrel/common/endpoints.h"
#include "ostrel/common/logging.h"
#include "ostrel/common/rpc/servers.h"
#include "ostrel/common/rpc/token.h"
#include "ostrel/common/run_dir.h"
#include "startup/environment.h"
#include "startup/gateway_socket.h"
#include "startup/instance_lock.h"
#include "startup/loggers.h"
#include "proposals/bridge_start.h"
#include "supervisor/supervisor.h"
#include "system/repo_remotes.h"
#include "system/system_service.h"
#include "system/telemetry.h"
#include "trust/pin_enforcer.h"
#include "trust/trust_settings.h"

namespace ostrel::gateway {
namespace {

// Runs until the process is ended; a start-up failure is returned. Declaration order is the
// shutdown order in reverse: the server stops before the services it serves, the supervisor (and
// with it every backend) last.
Result<> run() {
  init_logging(startup::kLogMain, "info");
  auto log = startup::logger(startup::kLogMain);
  log->info("Ostrel Gateway starting...");
  Result<std::filesystem::path> checked_run_dir = ostrel_run_dir();
  if (!checked_run_dir) return std::move(checked_run_dir).error();
  const std::filesystem::path run_dir = *checked_run_dir;
  Result<std::string> token = service_token();
  if (!token) return std::move(token).error();
  // Held until the process ends; taken before any socket is touched or backend started, so a
  // second gateway on this folder leaves the first one's alone.
  Result<startup::InstanceLock> instance = startup::InstanceLock::acquire(run_dir);
  if (!instance) return std::move(instance).error();
  // Backends get the token in their environment; set before any thread exists.
  ::setenv("OSTREL_SERVICE_TOKEN", token->c_str(), 1);

  supervisor::SupervisorHandle records;
  std::optional<supervisor::Supervisor> backends;
  if (startup::env_flag("OSTREL_SKIP_SUPERVISOR")) {
    log->warn("Supervisor disabled via OSTREL_SKIP_SUPERVISOR");
  } else {
    backends.emplace(records);
    // The git service answers the first commands: it starts alone, the others once it is up
    // (see below), so on a small machine they do not slow its start. Health counts all six from
    // now on, the waiting ones as not yet available.
    for (const ServiceEndpoint* backend : supervisor::kBackendLaunchOrder)
      records.register_service(std::string(backend->program));
    backends->start_service(std::string(supervisor::kBackendLaunchOrder[0]->program));
    log->info("Storage placeholder is disabled in the supervisor until the service exposes a real API");
  }

  // The socket opens while the backends start: calls wait for their backend until it is reached.
  Result<forwarding::InnerClients> clients = forwarding::InnerClients::open_all();
  if (!clients.ok()) return std::move(clients).error();

  auto remotes = std::make_shared<system::RepoRemoteStore>();
  auto pins =
      std::make_shared<const trust::TrustEnforcer>(trust::load_trust_settings(run_dir / "security" / "trust.json"),
                                                   trust::TrustAudit{run_dir / "audit" / "trust.jsonl"});
  forge::ForgeRuntime forge_runtime{forge::ForgeAdapters::make_default(), remotes, *clients,
                                    forge::ForgeContext{pins, {}}};
  forge::ForgeRefresher forge_refresher(forge_runtime);
  // Forge calls that come before the adapters are loaded wait for them (see the settle thread).
  // Every wait of the refresh has a limit of its own (the backends' settling, each credential
  // call), so it ends well within this one even on a loaded machine; a sample answer in the
  // meantime would show a real forge's repository as having no pull requests.
  forge_runtime.registry->expect_refresh(std::chrono::minutes(5));

  system::TelemetryStore telemetry = system::TelemetryStore::load(run_dir / "telemetry.json");
  log->info("Telemetry preference loaded enabled={}", telemetry.enabled());

  // Declared before the gRPC server, so it stops after it.
  proposals::ProposalBridges bridges = proposals::start_proposal_bridge(*token);

  const std::filesystem::path socket_path = run_dir / "gateway.sock";
  if (Result<> socket = startup::prepare_gateway_socket(socket_path); !socket.ok()) return socket;

  system::SystemSvc system_service(system::SystemDeps{telemetry, *clients, remotes, records, pins,
                                                      [&forge_refresher] { forge_refresher.refresh(); }});
  forge::PullRequestProxy pull_requests(forge_runtime, clients->policy);
  forge::CiProxy ci(forge_runtime);
  forwarding::Forwarder forwarder(*clients);
  grpc::ServerBuilder builder;
  apply_server_defaults(builder);
  builder.AddListeningPort("unix:" + socket_path.string(), unix_server_credentials());
  builder.RegisterService(&system_service);
  builder.RegisterService(&pull_requests);
  builder.RegisterService(&ci);
  builder.RegisterCallbackGenericService(&forwarder);
  std::unique_ptr<grpc::Server> server = builder.BuildAndStart();
  if (!server)
    return failed_precondition("binding gateway UDS: the gRPC server could not listen on " + socket_path.string());
  log->info("Gateway listening on UDS path={}", socket_path.string());
  // Behind the open socket: wait for the backends, then load the forge adapters (which read the
  // stored credentials); forge calls wait for them until then.
  std::jthread settle([&clients, &forge_refresher, &backends] {
    if (backends) {
      (void)clients->repo->channel()->WaitForConnected(std::chrono::system_clock::now() + std::chrono::seconds(10));
      for (std::size_t i = 1; i < supervisor::kBackendLaunchOrder.size(); ++i)
        backends->start_service(std::string(supervisor::kBackendLaunchOrder[i]->program));
    }
    clients->settle_all();
    forge_refresher.refresh();
  });
  server->Wait();
  return success();
}

}  // namespace
}  // namespace ostrel::gateway

int main() {
  try {
    ostrel::Result<> ran = ostrel::gateway::run();
    if (ran.ok()) return 0;
    std::fprintf(stderr, "Error: %s\n", ran.error().message.c_str());
  } catch (const std::exception& e) { std::fprintf(stderr, "Error: %s\n", e.what()); }
  return 1;
}
