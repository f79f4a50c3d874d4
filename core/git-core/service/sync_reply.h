// The reply of every method answering with a SyncResponse (merge, rebase, cherry-pick, revert,
// reset, fetch, pull, push): the outcome's message, or the error as the call's status.
#pragma once

#include <string>

#include "ostrel/common/error.h"
#include "ostrel/common/rpc/status.h"
#include "ostrel/proto/messages.h"

namespace ostrel::git_core::service {

inline grpc::Status answer_sync(Result<std::string> result, gitclient::v1::SyncResponse* resp) {
  if (!result.ok()) return to_grpc_status(result.error());
  resp->set_message(std::move(*result));
  return grpc::Status::OK;
}

}  // namespace ostrel::git_core::service
