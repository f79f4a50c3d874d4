// CiService, answered inside the gateway through the forge adapters of a repository's primary remote.
#pragma once

#include "forge/resolution.h"

namespace ostrel::gateway::forge {

// Keeps no state between calls beyond the runtime reference, so gRPC may run its handlers on
// several threads at once without a lock here. Each call resolves its adapter anew.
class CiProxy final : public gitclient::v1::CiService::Service {
 public:
  explicit CiProxy(const ForgeRuntime& runtime) : runtime_(runtime) {}

  grpc::Status GetStatus(grpc::ServerContext*, const gitclient::v1::GetStatusRequest*,
                         gitclient::v1::GetStatusResponse*) override;
  grpc::Status StreamStatus(grpc::ServerContext*, const gitclient::v1::StreamStatusRequest*,
                            grpc::ServerWriter<gitclient::v1::StreamStatusResponse>*) override;
  grpc::Status ReRun(grpc::ServerContext*, const gitclient::v1::ReRunRequest*, gitclient::v1::ReRunResponse*) override;

 private:
  Result<std::vector<gitclient::v1::CiCheck>> checks(const gitclient::v1::RepoId& repo, const std::string& sha) const;
  // Held by reference, not owned: the runtime must outlive this service.
  const ForgeRuntime& runtime_;
};

}  // namespace ostrel::gateway::forge
