// The PartialCloneService of the git service. Its methods are declared in api/partial_clone/methods.inc and
// defined in api/partial_clone/*.cpp; a method not declared there answers UNIMPLEMENTED through the
// generated base class.
#pragma once

#include "ostrel/proto/gitclient.h"

namespace ostrel::git_core {

struct Globals;

class PartialCloneService final : public gitclient::v1::PartialCloneService::Service {
 public:
  explicit PartialCloneService(Globals& globals) : globals_(globals) {}

  using Ctx = grpc::ServerContext;

#include "api/partial_clone/methods.inc"

 private:
  [[maybe_unused]] Globals& globals_;
};

}  // namespace ostrel::git_core
