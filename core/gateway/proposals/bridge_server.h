// The agent proposal bridge: a loopback HTTP server over one proposal store. The sidecar posts
// previews and polls their status; the app lists pending proposals and sends the decisions. Every
// request must carry the service token and a loopback Host; every POST a JSON body.
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "ostrel/common/error.h"
#include "ostrel/common/listen_address.h"
#include "proposals/store.h"

namespace httplib {
class Server;
}
namespace ostrel {
class HttpServing;
}

namespace ostrel::gateway::proposals {

inline constexpr std::size_t kMaxBodyBytes = 2 * 1024 * 1024;

class ProposalBridge {
 public:
  // Binds (a non-loopback address is replaced by 127.0.0.1 with the same port; port 0 takes a
  // free one) and serves on a thread of its own until destroyed. Fails with the context
  // "binding MCP handshake server to <addr>".
  static Result<std::unique_ptr<ProposalBridge>> start(HandshakeStore store, ListenAddress requested,
                                                       std::string token);
  // The same on a Unix socket (its folder made private, a stale socket replaced, a live one
  // refused); requests name the Host "localhost".
  static Result<std::unique_ptr<ProposalBridge>> start_on_socket(HandshakeStore store,
                                                                 const std::filesystem::path& socket,
                                                                 std::string token);
  ~ProposalBridge();
  ProposalBridge(const ProposalBridge&) = delete;
  ProposalBridge& operator=(const ProposalBridge&) = delete;

  // The TCP address bound; empty for a bridge on a socket.
  const ListenAddress& address() const { return address_; }
  // The socket served; empty for a bridge on TCP.
  const std::filesystem::path& socket() const { return socket_; }

 private:
  ProposalBridge(HandshakeStore store, std::string token);
  void install_routes();
  void serve();
  HandshakeStore store_;
  std::string token_;
  ListenAddress address_;
  std::filesystem::path socket_;
  std::unique_ptr<httplib::Server> server_;
  std::atomic<bool> stopping_{false};
  std::unique_ptr<HttpServing> serving_;
};

}  // namespace ostrel::gateway::proposals
