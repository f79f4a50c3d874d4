// The WorktreeService of the git service. Its methods are declared in api/worktree/methods.inc and
// defined in api/worktree/*.cpp; a method not declared there answers UNIMPLEMENTED through the
// generated base class.
#pragma once

#include "ostrel/proto/gitclient.h"

namespace ostrel::git_core {

struct Globals;

class WorktreeService final : public gitclient::v1::WorktreeService::Service {
 public:
  explicit WorktreeService(Globals& globals) : globals_(globals) {}

  using Ctx = grpc::ServerContext;

#include "api/worktree/methods.inc"

 private:
  [[maybe_unused]] Globals& globals_;
};

}  // namespace ostrel::git_core
