// The HookService of the git service. Its methods are declared in api/hook/methods.inc and
// defined in api/hook/*.cpp; a method not declared there answers UNIMPLEMENTED through the
// generated base class.
#pragma once

#include "ostrel/proto/gitclient.h"

namespace ostrel::git_core {

struct Globals;

class HookService final : public gitclient::v1::HookService::Service {
 public:
  explicit HookService(Globals& globals) : globals_(globals) {}

  using Ctx = grpc::ServerContext;

#include "api/hook/methods.inc"

 private:
  [[maybe_unused]] Globals& globals_;
};

}  // namespace ostrel::git_core
