// The PolicyService of the git service. Its methods are declared in api/policy/methods.inc and
// defined in api/policy/*.cpp; a method not declared there answers UNIMPLEMENTED through the
// generated base class.
#pragma once

#include "ostrel/proto/gitclient.h"

namespace ostrel::git_core {

struct Globals;

class PolicyService final : public gitclient::v1::PolicyService::Service {
 public:
  explicit PolicyService(Globals& globals) : globals_(globals) {}

  using Ctx = grpc::ServerContext;

#include "api/policy/methods.inc"

 private:
  [[maybe_unused]] Globals& globals_;
};

}  // namespace ostrel::git_core
