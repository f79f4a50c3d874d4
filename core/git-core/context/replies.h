// Replies shared by many service methods.
#pragma once

#include <string>

#include "base/failure_reason.h"
#include "ostrel/common/error.h"
#include "ostrel/common/rpc/status.h"
#include "ostrel/proto/messages.h"

namespace ostrel::git_core::service {

// The success reply of the worktree, sparse, partial-clone and maintenance methods: one finished
// step, named by its phase ("worktree:create", "sparse:set", ...).
inline void set_operation_done(gitclient::v1::OperationProgress* reply, const std::string& phase) {
  reply->set_done(true);
  reply->set_seq(1);
  reply->set_phase(phase);
  reply->set_percent(100);
}

// The reply of every method answering with a SyncResponse (merge, rebase, cherry-pick, revert,
// reset, fetch, pull, push): the outcome's message, or the error as the call's status.
inline grpc::Status answer_sync(Result<std::string> result, gitclient::v1::SyncResponse* resp) {
  if (!result.ok()) return to_grpc_status(with_git_reason(result.error()));
  resp->set_message(std::move(*result));
  return grpc::Status::OK;
}

}  // namespace ostrel::git_core::service
