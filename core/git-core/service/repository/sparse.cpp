// Sparse profiles: GetProfile prefers the stored profile over what the repository holds; SetProfile
// applies first and stores only what was applied.
#include <spdlog/spdlog.h>

#include "ostrel/common/rpc/status.h"
#include "context/replies.h"
#include "service/repository_service.h"
#include "context/request_checks.h"
#include "sparse/apply.h"
#include "sparse/profile_file.h"
#include "status/invalidate.h"

namespace ostrel::git_core::service {

using namespace gitclient::v1;

grpc::Status SparseServiceImpl::GetProfile(Ctx*, const GetSparseProfileRequest* req, SparseProfileResponse* resp) {
  RepoRef ref;
  if (auto st = resolve_repo(ctx_, *req, kSessionRepoTexts, &ref); !st.ok()) return st;
  auto profile = sparse::load_active_sparse_profile(ctx_, ref.id);
  if (!profile) {
    // A repository we cannot read has no sparse state worth reporting: the default answer.
    auto on_disk = sparse::read_sparse_profile_from_disk(ref.path);
    profile = on_disk ? std::move(*on_disk) : sparse::StoredSparseProfile{};
  }
  for (auto& p : profile->patterns) resp->add_patterns(std::move(p));
  resp->set_cone(profile->cone);
  return grpc::Status::OK;
}

grpc::Status SparseServiceImpl::SetProfile(Ctx*, const SetSparseProfileRequest* req, OperationProgress* resp) {
  RepoRef ref;
  if (auto st = resolve_repo(ctx_, *req, kSessionRepoTexts, &ref); !st.ok()) return st;
  sparse::StoredSparseProfile profile{sparse::normalize_sparse_patterns(req->patterns()), req->cone()};
  if (profile.patterns.empty()) return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, sparse::kNoPatternText);
  auto applied = sparse::apply_sparse_profile(ctx_, ref.path, profile.patterns, profile.cone);
  // The files in the working tree changed (or some did, before a failure).
  status::invalidate_status(ctx_, ref.id);
  if (!applied)
    return bounded_status(grpc::Status(grpc::StatusCode::INTERNAL, "GIT.SPARSE.APPLY_FAILED: " + ref.path.string() +
                                                                       " -> " + applied.error().message));
  if (auto r = sparse::save_sparse_profile(ctx_, ref.id, profile); !r)
    spdlog::warn("Failed to persist sparse profile error={}", r.error().message);
  set_operation_done(resp, "sparse:set");
  return grpc::Status::OK;
}

grpc::Status SparseServiceImpl::ListProfiles(Ctx*, const ListProfilesRequest* req, ListProfilesResponse* resp) {
  // Answers for any id, registered or not.
  if (!req->has_repo_id()) return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, kSessionRepoTexts.missing);
  auto file = sparse::load_sparse_profiles_file(ctx_, req->repo_id().value());
  if (file)
    for (const auto& [name, profile] : file->profiles) resp->add_profile_names(name);
  if (resp->profile_names_size() == 0) resp->add_profile_names("default");
  return grpc::Status::OK;
}

}  // namespace ostrel::git_core::service
