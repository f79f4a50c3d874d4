// The session bus libsecret will reach the Secret Service on, checked before any secret goes
// there. Its address comes from the environment (DBUS_SESSION_BUS_ADDRESS, else the runtime
// folder's "bus"), and what that names can be another user's: a runtime folder left from another
// account, a socket in a shared /tmp, a loopback port anyone may bind. Whoever listens there would
// receive every secret we store.
#pragma once

#include "ostrel/common/error.h"
#include "ostrel/common/unique_fd.h"

namespace ostrel::cred::store {

struct CheckedSessionBus {
  UniqueFd pinned;  // the socket file the address now names through /proc/self/fd; kept open
};

// Walks the session bus addresses in the order GLib tries them. The first Unix socket or loopback
// port that answers decides: when this user (or root) listens there, the address in the
// environment is rewritten to that entry alone, a socket's path to name that very socket file
// through an open descriptor, so a later swap of its name reaches nothing of ours; when another
// user does, UNAVAILABLE "the session bus <address> is held by another user". An address of
// another transport or another host, or none at all, is left to GLib. When addresses are named
// and none answers, UNAVAILABLE "no session bus answers at <address>": one that appears later
// where it could not be checked is not used. Changes the environment: call before threads start.
Result<CheckedSessionBus> check_session_bus();

}  // namespace ostrel::cred::store
