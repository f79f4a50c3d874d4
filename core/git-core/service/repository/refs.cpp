// Branch listing and changes, tags, ahead/behind counts.
#include "service/repository_service.h"
#include "service/request_checks.h"
#include "status/invalidate.h"
#include "ostrel/common/rpc/status.h"
#include "refs/ahead_behind.h"
#include "refs/branch_changes.h"
#include "refs/branch_listing.h"
#include "base/libgit2.h"
#include "refs/tag_list.h"
#include "repo/registry.h"
#include "refs/tag_changes.h"

namespace ostrel::git_core::service {

using namespace gitclient::v1;

grpc::Status RepositoryServiceImpl::ListBranches(Ctx*, const ListBranchesRequest* req, ListBranchesResponse* resp) {
  RepoRef ref;
  if (auto st = resolve_repo(ctx_, *req, kSessionRepoTexts, &ref); !st.ok()) return st;
  Libgit2Error err;
  auto repo = open_repository(ref.path, &err);
  if (!repo) return bounded_status(to_grpc_status(git_failure("GIT.REPO.OPEN_FAILED", ref.path.string(), err)));
  int scope = static_cast<int>(req->scope());
  if (scope < 0 || scope > 3) scope = 0;
  const std::string code = "GIT.REPO.LIST_BRANCHES_FAILED";
  refs::BranchDetails details;
  if (int rc = refs::collect_branch_details(repo->get(), details); rc < 0)
    return bounded_status(to_grpc_status(git_failure(code, ref.path.string(), last_libgit2_error(rc))));
  for (const auto& d : details.local) {
    if (!d.is_head()) continue;
    AheadBehindResponse ab;
    ab.set_upstream(d.has_upstream() ? d.upstream().value() : std::string());
    ab.set_ahead(static_cast<int32_t>(d.ahead()));
    ab.set_behind(static_cast<int32_t>(d.behind()));
    refs::cache_ahead_behind(ctx_, ref.id, ab);
    break;
  }
  // The name lists come from the same pass over the branches as the details.
  std::vector<std::string> names;
  std::vector<BranchInfo> infos;
  if (scope != 2) {
    names = std::move(details.local_names);
    for (auto& d : details.local) infos.push_back(std::move(d));
  }
  if (scope != 1) {
    names.insert(names.end(), details.remote_names.begin(), details.remote_names.end());
    for (auto& d : details.remote) infos.push_back(std::move(d));
  }
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  refs::sort_dedup_details(infos);
  for (auto& n : names) resp->add_branches()->set_value(std::move(n));
  for (auto& d : infos) *resp->add_details() = std::move(d);
  return grpc::Status::OK;
}

grpc::Status RepositoryServiceImpl::GetAheadBehind(Ctx*, const AheadBehindRequest* req, AheadBehindResponse* resp) {
  if (!req->has_repo_id()) return {grpc::StatusCode::INVALID_ARGUMENT, "repo_id"};
  return bounded_status(to_grpc_status(refs::collect_ahead_behind(ctx_, req->repo_id().value(), resp)));
}

grpc::Status RepositoryServiceImpl::CreateBranch(Ctx*, const CreateBranchRequest* req, CreateBranchResponse*) {
  RepoRef ref;
  if (auto st = resolve_repo(ctx_, *req, kSessionRepoTexts, &ref); !st.ok()) return st;
  return bounded_status(to_grpc_status(refs::create_branch(ctx_, ref.path, ref.id, req->name(), req->start_point())));
}

grpc::Status RepositoryServiceImpl::DeleteBranch(Ctx*, const DeleteBranchRequest* req, DeleteBranchResponse*) {
  RepoRef ref;
  if (auto st = resolve_repo(ctx_, *req, kSessionRepoTexts, &ref); !st.ok()) return st;
  return bounded_status(to_grpc_status(refs::delete_branch(ctx_, ref.path, ref.id, req->name(), req->force())));
}

grpc::Status RepositoryServiceImpl::RenameBranch(Ctx*, const RenameBranchRequest* req, RenameBranchResponse*) {
  RepoRef ref;
  if (auto st = resolve_repo(ctx_, *req, kSessionRepoTexts, &ref); !st.ok()) return st;
  auto renamed = refs::rename_branch(ctx_, ref.path, ref.id, req->name(), req->new_name());
  // Renaming the checked-out branch changes HEAD's name, which a cached status still gives.
  status::invalidate_status(ctx_, ref.id);
  return bounded_status(to_grpc_status(std::move(renamed)));
}

grpc::Status RepositoryServiceImpl::SetBranchUpstream(Ctx*, const SetBranchUpstreamRequest* req,
                                                      SetBranchUpstreamResponse*) {
  RepoRef ref;
  if (auto st = resolve_repo(ctx_, *req, kSessionRepoTexts, &ref); !st.ok()) return st;
  return bounded_status(
      to_grpc_status(refs::set_branch_upstream(ctx_, ref.path, ref.id, req->name(), req->upstream(), req->unset())));
}

grpc::Status RepositoryServiceImpl::ListTags(Ctx*, const ListTagsRequest* req, ListTagsResponse* resp) {
  RepoRef ref;
  if (auto st = resolve_repo(ctx_, *req, kSessionRepoTexts, &ref); !st.ok()) return st;
  Libgit2Error err;
  auto repo = open_repository(ref.path, &err);
  if (!repo) return bounded_status(to_grpc_status(git_failure("GIT.REPO.OPEN_FAILED", ref.path.string(), err)));
  std::vector<refs::TagDetails> tags;
  if (int rc = refs::collect_tag_details(repo->get(), tags); rc < 0)
    return bounded_status(
        to_grpc_status(git_failure("GIT.REPO.LIST_TAGS_FAILED", ref.path.string(), last_libgit2_error(rc))));
  for (const auto& t : tags) {
    resp->add_tags()->set_value(t.name);
    TagInfo* info = resp->add_details();
    info->set_name(t.name);
    info->set_full_ref(t.full_ref);
    info->set_target(t.target);
    info->set_kind(static_cast<TagKind>(static_cast<int>(t.kind) + 1));
    info->set_annotation(t.annotation.value_or(""));
    info->set_target_object_type(t.target_object_type);
    info->set_target_is_commit(t.target_is_commit);
  }
  return grpc::Status::OK;
}

grpc::Status RepositoryServiceImpl::CreateTag(Ctx*, const CreateTagRequest* req, CreateTagResponse*) {
  RepoRef ref;
  if (auto st = resolve_repo(ctx_, *req, kSessionRepoTexts, &ref); !st.ok()) return st;
  return bounded_status(to_grpc_status(
      refs::create_tag(ctx_, ref.path, ref.id, req->name(), req->target(), req->message(), req->signed_())));
}

grpc::Status RepositoryServiceImpl::DeleteTag(Ctx*, const DeleteTagRequest* req, DeleteTagResponse*) {
  RepoRef ref;
  if (auto st = resolve_repo(ctx_, *req, kSessionRepoTexts, &ref); !st.ok()) return st;
  return bounded_status(to_grpc_status(refs::delete_tag(ctx_, ref.path, ref.id, req->name())));
}

}  // namespace ostrel::git_core::service
