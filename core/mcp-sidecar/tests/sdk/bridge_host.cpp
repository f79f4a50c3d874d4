// The gateway's proposal bridge on its own, for the SDK client's preview round trip: binds
// 127.0.0.1 on a free port with the token given as the only argument, prints "ip:port" on one
// line and serves until its standard input closes.
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <iostream>
#include <string>

#include "proposals/bridge_server.h"

int main(int argc, char** argv) {
  using namespace ostrel::gateway::proposals;
  if (argc != 2) {
    std::cerr << "usage: mcp_sidecar_bridge_host <token>\n";
    return 2;
  }
  // Standard output carries the address line only.
  spdlog::set_default_logger(spdlog::stderr_logger_mt("bridge"));
  auto bridge = ProposalBridge::start(HandshakeStore{}, ostrel::ListenAddress{"127.0.0.1", false, 0}, argv[1]);
  if (!bridge.ok()) {
    std::cerr << bridge.error().message << "\n";
    return 1;
  }
  std::cout << (*bridge)->address().text() << std::endl;
  for (std::string line; std::getline(std::cin, line);) {}
  return 0;
}
