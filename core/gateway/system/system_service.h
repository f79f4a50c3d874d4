// SystemService, answered inside the gateway: version, health of the backends and the telemetry
// preference, forge adapter refresh and the repository remote table.
#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "forwarding/backend_clients.h"
#include "supervisor/service_records.h"
#include "system/repo_remotes.h"
#include "system/telemetry.h"
#include "trust/pin_enforcer.h"

namespace ostrel::gateway::system {

struct SystemDeps {
  TelemetryStore telemetry;
  forwarding::InnerClients clients;
  std::shared_ptr<RepoRemoteStore> repo_remotes;
  supervisor::SupervisorHandle supervisor;
  std::shared_ptr<const trust::TrustEnforcer> trust;
  // Rebuilds the forge adapters; empty while the gateway has no forge runtime.
  std::function<void()> refresh_forge_adapters;
};

class SystemSvc final : public gitclient::v1::SystemService::Service {
 public:
  explicit SystemSvc(SystemDeps deps) : deps_(std::move(deps)) {}

  // About the gateway and its backends.
  grpc::Status Version(grpc::ServerContext*, const gitclient::v1::Empty*, gitclient::v1::VersionInfo*) override;
  grpc::Status Health(grpc::ServerContext*, const gitclient::v1::Empty*, gitclient::v1::HealthInfo*) override;

  // Settings and tables the application hands to the gateway; each answers a finished progress
  // reply numbered in one sequence.
  grpc::Status SetTelemetry(grpc::ServerContext*, const gitclient::v1::TelemetryRequest*,
                            gitclient::v1::OperationProgress*) override;
  grpc::Status RefreshForgeAdapters(grpc::ServerContext*, const gitclient::v1::Empty*,
                                    gitclient::v1::OperationProgress*) override;
  grpc::Status SyncRepoRemotes(grpc::ServerContext*, const gitclient::v1::SyncRepoRemotesRequest*,
                               gitclient::v1::OperationProgress*) override;

 private:
  void progress(gitclient::v1::OperationProgress* out, const char* phase);

  SystemDeps deps_;
  std::atomic<uint64_t> progress_seq_{0};
};

}  // namespace ostrel::gateway::system
