// Where our own clients find the gateway's agent proposal bridge when no address is configured:
// the gateway binds a free loopback port and records it in the run directory, since a fixed port
// could be taken first by any local user, who would then receive the service token.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>

#include "ostrel/common/error.h"
#include "ostrel/common/listen_address.h"

namespace ostrel {

// "proposal-bridge.addr" in the run directory (mode 0600): the bridge's "127.0.0.1:port"; empty
// when no home is known.
std::filesystem::path bridge_address_file();

// Records the bound address. Throws std::system_error.
void record_bridge_address(const ListenAddress& bound);

// The recorded address, when its listener belongs to this user. Fails UNAVAILABLE "the proposal
// bridge is not running" without a record (or with an unreadable one) and PERMISSION_DENIED
// "the proposal bridge address is held by another user" when another account listens there.
Result<ListenAddress> recorded_bridge_address();

// The owner of the TCP listener on a loopback address, from the kernel's socket tables; nothing
// when no socket listens there.
std::optional<uid_t> loopback_listener_owner(const ListenAddress& address);

}  // namespace ostrel
