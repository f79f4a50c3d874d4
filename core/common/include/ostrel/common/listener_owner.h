// Who listens on a loopback TCP port, from the kernel's socket tables: a loopback port is open to
// every local user, and whoever listens there first receives what is sent, the service token
// included. Every client that sends the token over TCP asks here on each new connection.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <vector>

#include "ostrel/common/error.h"
#include "ostrel/common/listen_address.h"

namespace ostrel {

// The owners of the listening sockets that a connection to `address` can reach: the address
// itself, the wildcard of its family, and for IPv4 the IPv6 wildcard and the mapped form
// ("::ffff:127.0.0.1"), asked of the kernel's socket diagnostics, or read from its tables where
// those do not answer. Empty when none listens. A table that is there but cannot be read could
// hide another user's listener, so it counts as one owner that is nobody's (uid -1): the check
// then refuses rather than trusting half the tables.
std::vector<uid_t> listener_owners(const ListenAddress& address);
struct SocketTables {
  std::filesystem::path v4 = "/proc/net/tcp";
  std::filesystem::path v6 = "/proc/net/tcp6";
};
// The same read from the tables alone.
std::vector<uid_t> listener_owners(const ListenAddress& address, const SocketTables& tables);

enum class ListenerOwnership { kNone, kOurs, kOther };

// kOther as soon as one of those listeners belongs to another user (even beside one of ours).
ListenerOwnership listener_ownership(const ListenAddress& address);

// Success when a listener of this user is there and none of another's; PERMISSION_DENIED
// "<address> is held by another user", or UNAVAILABLE "nothing listens on <address>".
Result<> check_listener_owner(const ListenAddress& address);

}  // namespace ostrel
