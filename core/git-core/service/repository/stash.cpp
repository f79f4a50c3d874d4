// Stashes: list, create, apply, pop, drop, and a branch from one.
#include "base/libgit2.h"
#include "ostrel/common/rpc/status.h"
#include "service/repository_service.h"
#include "context/request_checks.h"
#include "stash/actions.h"
#include "stash/list.h"

namespace ostrel::git_core::service {

using namespace gitclient::v1;

namespace {

// Each handler first turns its request into a RepoRef with resolve_repo and returns that status
// unchanged on failure, so no stash code runs for a repository that did not resolve. Listing opens
// the repository itself and fills the reply from the collected records. The calls that change
// something hand the path, the id and the request fields to the stash functions, then pass the
// result through answer. A failure there becomes a bounded status and leaves the reply untouched,
// so success is set only together with OK.
grpc::Status answer(Result<std::string> result, StashActionResponse* resp) {
  if (!result) return bounded_status(git_status(std::move(result).error()));
  resp->set_success(true);
  resp->set_message(std::move(*result));
  return grpc::Status::OK;
}

}  // namespace

grpc::Status RepositoryServiceImpl::ListStashes(Ctx*, const ListStashesRequest* req, ListStashesResponse* resp) {
  RepoRef ref;
  if (auto st = resolve_repo(ctx_, *req, kSessionRepoTexts, &ref); !st.ok()) return st;
  auto repo = open_repository_or_fail(ref.path);
  if (!repo) return bounded_status(git_status(std::move(repo).error()));
  std::vector<stash::StashRecord> stashes;
  // Only a negative code is a failure. The libgit2 error is read at once, because a later libgit2
  // call on this thread could replace it.
  if (int rc = stash::collect_stashes(repo->get(), stashes); rc < 0)
    return bounded_status(
        git_status(git_failure("GIT.REPO.LIST_STASHES_FAILED", ref.path.string(), last_libgit2_error(rc))));
  // The records end with this call, so their strings are moved out; the reply keeps the order in
  // which they were collected.
  for (auto& s : stashes) {
    auto* e = resp->add_stashes();
    e->set_id(std::move(s.id));
    e->set_message(std::move(s.message));
  }
  return grpc::Status::OK;
}

grpc::Status RepositoryServiceImpl::CreateStash(Ctx*, const CreateStashRequest* req, StashActionResponse* resp) {
  RepoRef ref;
  if (auto st = resolve_repo(ctx_, *req, kSessionRepoTexts, &ref); !st.ok()) return st;
  return answer(stash::create_stash(ctx_, ref.path, ref.id, req->message(), req->include_untracked()), resp);
}

// Apply, pop and drop differ only in the StashAction they pass. The index goes on as received,
// with no range check here.
grpc::Status RepositoryServiceImpl::ApplyStash(Ctx*, const StashActionRequest* req, StashActionResponse* resp) {
  RepoRef ref;
  if (auto st = resolve_repo(ctx_, *req, kStashRepoTexts, &ref); !st.ok()) return st;
  return answer(stash::act_on_stash(ctx_, ref.path, ref.id, stash::StashAction::kApply, req->index()), resp);
}

grpc::Status RepositoryServiceImpl::PopStash(Ctx*, const StashActionRequest* req, StashActionResponse* resp) {
  RepoRef ref;
  if (auto st = resolve_repo(ctx_, *req, kStashRepoTexts, &ref); !st.ok()) return st;
  return answer(stash::act_on_stash(ctx_, ref.path, ref.id, stash::StashAction::kPop, req->index()), resp);
}

// In git, dropping a stash renumbers the older ones: after stash 1 is dropped, the former stash 2
// is stash 1. A caller holding indexes from an earlier listing has to list again.
grpc::Status RepositoryServiceImpl::DropStash(Ctx*, const StashActionRequest* req, StashActionResponse* resp) {
  RepoRef ref;
  if (auto st = resolve_repo(ctx_, *req, kStashRepoTexts, &ref); !st.ok()) return st;
  return answer(stash::act_on_stash(ctx_, ref.path, ref.id, stash::StashAction::kDrop, req->index()), resp);
}

grpc::Status RepositoryServiceImpl::BranchFromStash(Ctx*, const BranchFromStashRequest* req,
                                                    StashActionResponse* resp) {
  RepoRef ref;
  if (auto st = resolve_repo(ctx_, *req, kStashRepoTexts, &ref); !st.ok()) return st;
  return answer(stash::branch_from_stash(ctx_, ref.path, ref.id, req->name(), req->index()), resp);
}

}  // namespace ostrel::git_core::service
