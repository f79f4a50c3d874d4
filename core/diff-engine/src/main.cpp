// ostrel-diff-engine: serves DiffService (line and structural diffs of one file) on a
// loopback address, to callers that present the service token.
#include <arpa/inet.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "diff_engine.h"
#include "git_handles.h"
#include "ostrel/common/logging.h"
#include "ostrel/common/rpc.h"

namespace {

// An IP address and a port, as "a.b.c.d:port" or "[v6]:port"; host names are not addresses.
bool parse_socket_address(const std::string& text, std::string& error) {
  // The last colon separates the port, because an IPv6 host has colons of its own: "[v6]:80"
  // splits into "[v6]" and "80".
  const auto colon = text.rfind(':');
  if (colon == std::string::npos) {
    error = "invalid socket address syntax";
    return false;
  }
  std::string host = text.substr(0, colon);
  const std::string port = text.substr(colon + 1);
  // The digit and length checks must come before std::stoul, which throws on text without digits.
  // Five digits give at most 99999, which always fits, so the range test alone has to turn away
  // values such as 65536.
  if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos ||
      std::stoul(port) > 65535) {
    error = "invalid socket address syntax";
    return false;
  }
  // Sixteen bytes hold either result of inet_pton, 4 bytes for IPv4 or 16 for IPv6. The bytes are
  // not used, only the return value.
  unsigned char buf[16];
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
    if (inet_pton(AF_INET6, host.c_str(), buf) == 1) return true;
  } else if (inet_pton(AF_INET, host.c_str(), buf) == 1) {
    return true;
  }
  error = "invalid socket address syntax";
  return false;
}

}  // namespace

int main() {
  auto logger = ostrel::init_logging("ostrel_diff_engine", "error");
  ostrel::diff_engine::GitLibrary git;

  const char* env = std::getenv("OSTREL_DIFF_ENGINE_ADDR");
  const std::string address = env != nullptr ? env : "127.0.0.1:60052";
  std::string error;
  if (!parse_socket_address(address, error)) {
    std::fprintf(stderr, "valid diff-engine address: %s\n", error.c_str());
    return EXIT_FAILURE;
  }

  // Declared before the server so that it is destroyed after it: the server is given the engine's
  // address.
  ostrel::diff_engine::DiffEngine engine;
  std::unique_ptr<grpc::Server> server;
  try {
    server = ostrel::start_backend_server(address, {&engine});
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return EXIT_FAILURE;
  }
  spdlog::info("diff-engine listening addr={}", address);
  server->Wait();
  return EXIT_SUCCESS;
}
