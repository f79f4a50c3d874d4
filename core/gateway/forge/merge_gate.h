// The merge policy gate: before a pull request is merged, the merge commit is judged by the
// repository's commit policies through the git service. It fails closed.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <grpcpp/support/status.h>

#include "ostrel/common/rpc/channels.h"

namespace ostrel::gateway::forge {

// The merge message: trimmed title, and the trimmed body after two line feeds when there is one.
std::string merge_message(const std::string& title, const std::string& body);
// True when a line, trimmed and lower-cased, begins with "signed-off-by:".
bool has_signoff(const std::string& message);
// "status: <Code>, message: \"...\", details: [], metadata: {}".
std::string status_full_text(const grpc::Status& status);

// OK lets the merge go ahead; any other status refuses it (FAILED_PRECONDITION).
grpc::Status enforce_merge_policy(PolicyServiceClient* policy, const gitclient::v1::MergeRequest& request,
                                  const std::string& repo_id);

}  // namespace ostrel::gateway::forge
