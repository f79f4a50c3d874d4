// The repository hygiene dialog: the snapshot of the root ignore and attributes files, and saving
// them, after which the repository's guidance is sent again so settled advice disappears.
#include "hooks/proposed_actions.h"
#include "hygiene/guidance.h"
#include "hygiene/snapshot.h"
#include "ostrel/common/rpc/status.h"
#include "service/repository_service.h"
#include "context/request_checks.h"

namespace ostrel::git_core::service {

using namespace gitclient::v1;

grpc::Status RepositoryServiceImpl::GetRepoHygiene(Ctx*, const GetRepoHygieneRequest* req,
                                                   GetRepoHygieneResponse* resp) {
  RepoRef ref;
  if (auto st = resolve_repo(ctx_, *req, kTreeRepoTexts, &ref); !st.ok()) return st;
  *resp = hygiene::get_repo_hygiene_snapshot(ref.path);
  return grpc::Status::OK;
}

grpc::Status RepositoryServiceImpl::SaveRepoHygiene(Ctx*, const SaveRepoHygieneRequest* req, SaveRepoHygieneResponse*) {
  RepoRef ref;
  if (auto st = resolve_repo(ctx_, *req, kTreeRepoTexts, &ref); !st.ok()) return st;
  if (auto saved =
          hygiene::save_repo_hygiene_snapshot(ref.path, req->gitignore_content(), req->gitattributes_content());
      !saved)
    return bounded_status(git_status(saved.error()));
  // Sent even when empty: it tells a listening interface that no guidance remains.
  hooks::send_proposed_actions(ctx_, ref.id, hygiene::collect_repo_guidance_actions(ref.path, {}));
  return grpc::Status::OK;
}

}  // namespace ostrel::git_core::service
