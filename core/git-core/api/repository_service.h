// VavOved: the RepositoryService of the git service. Its methods are defined area by area in
// api/repository/*.cpp; each area declares its methods in its own .inc file below. A method no
// area declares answers UNIMPLEMENTED through the generated base class.
#pragma once

#include "ostrel/proto/gitclient.h"

namespace ostrel::git_core {

struct Globals;

class VavOved final : public gitclient::v1::RepositoryService::Service {
 public:
  explicit VavOved(Globals& globals) : globals_(globals) {}

  using Ctx = grpc::ServerContext;

#include "api/repository/setup_methods.inc"
#include "api/repository/status_methods.inc"
#include "api/repository/staging_methods.inc"
#include "api/repository/history_methods.inc"
#include "api/repository/refs_methods.inc"
#include "api/repository/sync_methods.inc"
#include "api/repository/integration_methods.inc"
#include "api/repository/hygiene_methods.inc"

 private:
  Globals& globals_;
};

}  // namespace ostrel::git_core
