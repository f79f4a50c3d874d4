// SystemService, answered inside the gateway: version, health of the backends and the telemetry
// preference, forge adapter refresh and the repository remote table.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "clients.h"
#include "repo_remotes.h"
#include "supervisor.h"
#include "telemetry.h"
#include "trust.h"

namespace ostrel::gateway {

// Health from the supervision records: Running and Stopped count as available.
gitclient::v1::HealthInfo health_report(const std::vector<ServiceState>& services, bool telemetry_enabled);

struct SystemDeps {
  TelemetryStore telemetry;
  InnerClients clients;
  std::shared_ptr<RepoRemoteStore> repo_remotes;
  SupervisorHandle supervisor;
  std::shared_ptr<const TrustEnforcer> trust;
  // Rebuilds the forge adapters; empty while the gateway has no forge runtime.
  std::function<void()> refresh_forge_adapters;
};

class SystemSvc final : public gitclient::v1::SystemService::Service {
 public:
  explicit SystemSvc(SystemDeps deps) : deps_(std::move(deps)) {}

  grpc::Status Version(grpc::ServerContext*, const gitclient::v1::Empty*, gitclient::v1::VersionInfo*) override;
  grpc::Status Health(grpc::ServerContext*, const gitclient::v1::Empty*, gitclient::v1::HealthInfo*) override;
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

}  // namespace ostrel::gateway
