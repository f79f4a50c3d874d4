#include "ostrel/common/bridge_address.h"

#include "ostrel/common/endpoints.h"
#include "ostrel/common/listener_owner.h"
#include "ostrel/common/text.h"

namespace ostrel {

std::filesystem::path bridge_socket_path() { return services_folder() / "proposal-bridge.sock"; }

std::string BridgeEndpoint::text() const { return tcp ? tcp->text() : socket.string(); }

std::string BridgeEndpoint::url(std::string_view path) const {
  return (tcp ? "http://" + tcp->text() : std::string("http://localhost")) + std::string(path);
}

void BridgeEndpoint::apply(http::HttpPolicy& policy) const {
  policy.schemes = "http";
  if (tcp) {
    owner_checked_connections(policy);
  } else {
    policy.unix_socket = socket.string();
  }
}

Result<BridgeEndpoint> resolve_bridge_endpoint(const std::optional<std::string>& configured) {
  BridgeEndpoint endpoint;
  try {
    endpoint.socket = bridge_socket_path();
  } catch (const std::exception& e) { return Error{ErrorCode::kUnavailable, e.what()}; }
  if (!configured || is_blank(*configured)) return endpoint;
  auto address = parse_listen_address(*configured);
  if (!address) return std::move(address).error();
  if (!address->is_loopback())
    return Error{ErrorCode::kInvalidArgument, "the proposal bridge address must be a loopback address"};
  switch (listener_ownership(*address)) {
    case ListenerOwnership::kOurs: endpoint.tcp = *address; break;
    case ListenerOwnership::kOther:
      return Error{ErrorCode::kPermissionDenied,
                   "the proposal bridge address " + address->text() + " is held by another user"};
    case ListenerOwnership::kNone: break;
  }
  return endpoint;
}

void owner_checked_connections(http::HttpPolicy& policy) {
  policy.connection_check = [](const std::string& ip, long port) -> std::optional<std::string> {
    std::string host = ip;
    if (host.find(':') != std::string::npos) host = "[" + host + "]";
    auto peer = parse_listen_address(host + ":" + std::to_string(port));
    if (!peer) return "refusing to send to " + ip + ": not a numeric address";
    if (auto checked = check_listener_owner(*peer); !checked) return checked.error().message;
    return std::nullopt;
  };
}

}  // namespace ostrel
