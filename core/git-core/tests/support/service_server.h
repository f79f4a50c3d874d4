// The repository service behind a real gRPC server on a loopback port, with a client of it: the
// way the gateway reaches the service, token and all, for tests that need the wire in between.
#pragma once

#include <memory>

#include "context/context.h"
#include "ostrel/common/rpc/channels.h"
#include "service/repository_service.h"
#include "tests/support/fixture.h"

namespace ostrel::git_core::testing {

struct ServiceServer {
  // `token` becomes the service token the server and its client share; the indexer's address
  // names a port where nothing listens, so no test reaches a real indexer.
  explicit ServiceServer(const char* token);
  ~ServiceServer();
  ServiceServer(const ServiceServer&) = delete;
  ServiceServer& operator=(const ServiceServer&) = delete;

  TempDir run;
  ServiceContext ctx;
  std::unique_ptr<service::RepositoryServiceImpl> service;
  std::unique_ptr<grpc::Server> server;
  std::shared_ptr<grpc::Channel> channel;
  std::unique_ptr<RepositoryServiceClient> client;
};

}  // namespace ostrel::git_core::testing
