// The success reply of the worktree, sparse, partial-clone and maintenance methods: one finished
// step, named by its phase ("worktree:create", "sparse:set", ...).
#pragma once

#include <string>

#include "ostrel/proto/messages.h"

namespace ostrel::git_core::service {

inline void set_operation_done(gitclient::v1::OperationProgress* reply, const std::string& phase) {
  reply->set_done(true);
  reply->set_seq(1);
  reply->set_phase(phase);
  reply->set_percent(100);
}

}  // namespace ostrel::git_core::service
