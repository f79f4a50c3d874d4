// The SparseService of the git service. Its methods are declared in api/sparse/methods.inc and
// defined in api/sparse/*.cpp; a method not declared there answers UNIMPLEMENTED through the
// generated base class.
#pragma once

#include "ostrel/proto/gitclient.h"

namespace ostrel::git_core {

struct Globals;

class SparseService final : public gitclient::v1::SparseService::Service {
 public:
  explicit SparseService(Globals& globals) : globals_(globals) {}

  using Ctx = grpc::ServerContext;

#include "api/sparse/methods.inc"

 private:
  [[maybe_unused]] Globals& globals_;
};

}  // namespace ostrel::git_core
