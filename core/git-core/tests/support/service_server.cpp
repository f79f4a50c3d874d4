#include "tests/support/service_server.h"

#include <stdlib.h>

#include <chrono>
#include <string>

#include "ostrel/common/testing/backend_server.h"

namespace ostrel::git_core::testing {

ServiceServer::ServiceServer(const char* token) {
  ::setenv("OSTREL_SERVICE_TOKEN", token, 1);
  ::setenv("OSTREL_INDEXER_ADDR", "http://127.0.0.1:1", 1);
  init_context(ctx, run.path);
  service = std::make_unique<service::RepositoryServiceImpl>(ctx);
  int port = 0;
  server = ostrel::testing::serve_backend("127.0.0.1:0", {service.get()}, &port);
  channel = make_backend_channel("127.0.0.1:" + std::to_string(port));
  client = std::make_unique<RepositoryServiceClient>(channel);
}

ServiceServer::~ServiceServer() { server->Shutdown(std::chrono::system_clock::now() + std::chrono::seconds(5)); }

}  // namespace ostrel::git_core::testing
