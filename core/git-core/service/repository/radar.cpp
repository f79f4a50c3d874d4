// The multi-repository radar. It takes no single repository, so no repository check applies.
#include "ostrel/common/rpc/status.h"
#include "radar/radar.h"
#include "service/repository_service.h"

namespace ostrel::git_core::service {

using namespace gitclient::v1;

grpc::Status RepositoryServiceImpl::GetRepoRadar(Ctx*, const RepoRadarRequest* req, RepoRadarResponse* resp) {
  const radar::DefaultRadarSources sources(ctx_);
  auto result = radar::collect_repo_radar(ctx_, sources, *req);
  if (!result) return to_grpc_status(std::move(result).error());
  *resp = std::move(*result);
  return grpc::Status::OK;
}

}  // namespace ostrel::git_core::service
