// The MaintenanceService of the git service. Its methods are declared in api/maintenance/methods.inc and
// defined in api/maintenance/*.cpp; a method not declared there answers UNIMPLEMENTED through the
// generated base class.
#pragma once

#include "ostrel/proto/gitclient.h"

namespace ostrel::git_core {

struct Globals;

class MaintenanceService final : public gitclient::v1::MaintenanceService::Service {
 public:
  explicit MaintenanceService(Globals& globals) : globals_(globals) {}

  using Ctx = grpc::ServerContext;

#include "api/maintenance/methods.inc"

 private:
  [[maybe_unused]] Globals& globals_;
};

}  // namespace ostrel::git_core
