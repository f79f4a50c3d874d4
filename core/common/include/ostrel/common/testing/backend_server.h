// Backend servers that tests and benchmarks start: one that cannot start throws its text, so
// the test fails at its set-up instead of later on a refused connection.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "ostrel/common/rpc/servers.h"

namespace ostrel::testing {

inline std::unique_ptr<grpc::Server> serve_backend(const std::string& address,
                                                   const std::vector<grpc::Service*>& services,
                                                   int* bound_port = nullptr) {
  auto server = start_backend_server(address, services, bound_port);
  if (!server) throw std::runtime_error(server.error().message);
  return std::move(*server);
}

}  // namespace ostrel::testing
