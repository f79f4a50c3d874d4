// Where our own clients (the application, the MCP sidecar) reach the gateway's agent proposal
// bridge: by default a Unix socket in the run directory's private "services" folder, as the
// backends are reached, since a loopback port could be taken first by any local user, who would
// then receive the service token. A configured TCP address is used only while a listener of this
// user holds it, and every new connection to it is checked again before anything is sent.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "ostrel/common/error.h"
#include "ostrel/common/http_client.h"
#include "ostrel/common/listen_address.h"

namespace ostrel {

// "proposal-bridge.sock" in the run directory's services folder.
std::filesystem::path bridge_socket_path();

struct BridgeEndpoint {
  std::optional<ListenAddress> tcp;  // a configured address that a listener of ours holds
  std::filesystem::path socket;      // else the private socket

  // "127.0.0.1:59647", or the socket's path.
  std::string text() const;
  // The URL of a route: "http://127.0.0.1:59647/v1/..." or "http://localhost/v1/...".
  std::string url(std::string_view path) const;
  // Makes `policy` reach this endpoint: through the socket, or with the owner check run on every
  // new TCP connection (owner_checked_connections).
  void apply(http::HttpPolicy& policy) const;
};

// The endpoint for a configured address (nothing or a blank text: none). Without one, the socket.
// A loopback address that a listener of ours holds: that address. One that another user holds:
// PERMISSION_DENIED "the proposal bridge address <address> is held by another user". One where
// nothing of ours listens (entries written by earlier versions name "127.0.0.1:59647"): the
// socket. A text that is not a loopback socket address: INVALID_ARGUMENT with the parser's text.
Result<BridgeEndpoint> resolve_bridge_endpoint(const std::optional<std::string>& configured);

// The owner check of every new connection, for a policy whose requests carry the token over TCP:
// the connection is refused ("<address> is held by another user", "nothing listens on ...")
// unless the listeners that can receive it are this user's alone.
void owner_checked_connections(http::HttpPolicy& policy);

}  // namespace ostrel
