// Conflict state, file resolution, merge preflight, continue and abort.
#include "base/libgit2.h"
#include "conflicts/preflight.h"
#include "conflicts/resolution.h"
#include "conflicts/state.h"
#include "ostrel/common/rpc/status.h"
#include "ostrel/common/text.h"
#include "service/repository_service.h"
#include "context/request_checks.h"

namespace ostrel::git_core::service {

using namespace gitclient::v1;

namespace {

// Common ending of abort and continue: the text of a successful result is moved into the reply,
// and a failure becomes a bounded status with the reply left untouched.
grpc::Status answer(Result<std::string> result, SyncResponse* resp) {
  if (!result) return bounded_status(git_status(std::move(result).error()));
  resp->set_message(std::move(*result));
  return grpc::Status::OK;
}

}  // namespace

// The collected state replaces the whole reply, and only once collecting has succeeded; a failure
// leaves the reply as it came.
grpc::Status RepositoryServiceImpl::GetConflictState(Ctx*, const GetConflictStateRequest* req,
                                                     GetConflictStateResponse* resp) {
  RepoRef ref;
  if (auto st = resolve_repo(ctx_, *req, kTreeRepoTexts, &ref); !st.ok()) return st;
  auto state = conflicts::collect_conflict_state(ctx_, ref.path);
  if (!state) return bounded_status(git_status(std::move(state).error()));
  *resp = std::move(*state);
  return grpc::Status::OK;
}

// The reply type carries nothing here, so the status is the entire answer: OK means
// resolve_conflict_file reported success.
grpc::Status RepositoryServiceImpl::ResolveConflictFile(Ctx*, const ResolveConflictFileRequest* req,
                                                        ResolveConflictFileResponse*) {
  RepoRef ref;
  if (auto st = resolve_repo(ctx_, *req, kTreeRepoTexts, &ref); !st.ok()) return st;
  auto done = conflicts::resolve_conflict_file(ctx_, ref.path, *req);
  if (!done) return bounded_status(git_status(std::move(done).error()));
  return grpc::Status::OK;
}

grpc::Status RepositoryServiceImpl::GetConflictPreflight(Ctx*, const GetConflictPreflightRequest* req,
                                                         GetConflictPreflightResponse* resp) {
  RepoRef ref;
  if (auto st = resolve_repo(ctx_, *req, kTreeRepoTexts, &ref); !st.ok()) return st;
  // A blank current_ref means HEAD, while the target has no default and is refused when blank.
  // With current_ref "  " and target_ref "main", the preflight compares HEAD with main.
  std::string current = is_blank(req->current_ref()) ? std::string("HEAD") : req->current_ref();
  if (is_blank(req->target_ref())) return {grpc::StatusCode::INVALID_ARGUMENT, "target_ref"};
  Libgit2Error err;
  // A repository that cannot be opened is answered as FAILED_PRECONDITION with libgit2's own text,
  // not through git_status as other failures here are. The handle has to stay alive until the
  // preflight below returns, since it is lent as a raw pointer.
  auto repo = open_repository(ref.path, &err);
  if (!repo) return bounded_status(grpc::Status(grpc::StatusCode::FAILED_PRECONDITION, libgit2_error_text(err)));
  auto report = conflicts::preflight_merge_conflicts(ctx_, repo->get(), current, req->target_ref());
  if (!report) return bounded_status(git_status(std::move(report).error()));
  *resp = std::move(*report);
  return grpc::Status::OK;
}

// Unlike the reading methods above, this one passes on the repository's id beside its path; the
// text that comes back is the reply's message.
grpc::Status RepositoryServiceImpl::AbortConflictOperation(Ctx*, const AbortConflictOperationRequest* req,
                                                           SyncResponse* resp) {
  RepoRef ref;
  if (auto st = resolve_repo(ctx_, *req, kTreeRepoTexts, &ref); !st.ok()) return st;
  return answer(conflicts::abort_conflict_operation(ctx_, ref.path, ref.id), resp);
}

// The request's message is handed on as it came, with no check for blank text at this level.
// Success and failure both end in answer, as for the abort.
grpc::Status RepositoryServiceImpl::ContinueConflictOperation(Ctx*, const ContinueConflictOperationRequest* req,
                                                              SyncResponse* resp) {
  RepoRef ref;
  if (auto st = resolve_repo(ctx_, *req, kTreeRepoTexts, &ref); !st.ok()) return st;
  return answer(conflicts::continue_conflict_operation_with_restore_point(ctx_, ref.path, ref.id, req->message()),
                resp);
}

}  // namespace ostrel::git_core::service
