// The proposed-actions stream and RunProposedAction: the stream lives while its client does (or
// until a newer subscription replaces it); only an action the service proposes now runs.
#include <spdlog/spdlog.h>

#include "hooks/proposed_actions.h"
#include "ostrel/common/rpc/status.h"
#include "ostrel/common/text.h"
#include "repo/leftovers.h"
#include "repo/registry.h"
#include "restore/after_restart.h"
#include "service/repository_service.h"
#include "context/request_checks.h"

namespace ostrel::git_core::service {

using namespace gitclient::v1;

namespace {

// How often a waiting stream looks whether its client has gone.
constexpr std::chrono::milliseconds kClientCheck{200};

}  // namespace

grpc::Status RepositoryServiceImpl::StreamProposedActions(Ctx* rpc_ctx, const ProposedActionsRequest* req,
                                                          grpc::ServerWriter<ProposedActionsNotification>* writer) {
  if (!req->has_repo_id()) return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "repo_id");
  const std::string id = req->repo_id().value();
  auto sub = ctx_.proposed_actions->subscribe(id);
  if (auto path = repo::repo_path_from_id(ctx_, id)) hooks::send_initial_guidance(ctx_, *path, id);
  writer->SendInitialMetadata();
  while (true) {
    if (rpc_ctx->IsCancelled()) break;
    auto n = sub->next(std::chrono::steady_clock::now() + kClientCheck);
    if (n) {
      if (!writer->Write(*n)) break;
      continue;
    }
    if (sub->closed()) return grpc::Status::OK;  // replaced by a newer subscription
  }
  // The client has gone: the stream leaves the registry at once.
  ctx_.proposed_actions->unsubscribe(id, sub);
  return grpc::Status::OK;
}

grpc::Status RepositoryServiceImpl::RunProposedAction(Ctx*, const RunProposedActionRequest* req,
                                                      RunProposedActionResponse* resp) {
  RepoRef ref;
  if (auto st = resolve_repo(ctx_, *req, kTreeRepoTexts, &ref); !st.ok()) return st;
  if (!req->has_action()) return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "action");
  const ProposedAction& action = req->action();
  if (trim_unicode_white_space(action.run()).empty())
    return grpc::Status(grpc::StatusCode::FAILED_PRECONDITION,
                        "This proposed action is guidance-only and does not have a runnable command.");
  // The undo of an operation a killed service left half done runs here, never as a command.
  if (action.run() == repo::kUndoInterruptedRun) {
    auto undone = restore::undo_interrupted_operation(ctx_, ref.id, ref.path, action.name(), action.run());
    if (!undone) return bounded_status(git_status(undone.error()));
    resp->set_success(true);
    resp->set_message("Executed: " + action.name() + " (" + *undone + ")");
    return grpc::Status::OK;
  }
  auto command = hooks::proposed_command(ctx_, ref.path, ref.id, action);
  if (!command) return bounded_status(git_status(command.error()));
  auto ran = hooks::spawn_background_command(ref.path, *command);
  if (!ran) return bounded_status(git_status(ran.error()));
  resp->set_success(true);
  resp->set_message("Executed: " + action.name());
  resp->set_stdout(std::move(ran->out));
  resp->set_stderr(std::move(ran->err));
  return grpc::Status::OK;
}

}  // namespace ostrel::git_core::service
