// Servers of our programs: backend listeners that require the service token (a private Unix
// socket in the run directory, or a configured loopback TCP address), and the gateway's socket.
#pragma once

#include <grpcpp/grpcpp.h>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ostrel/common/error.h"
#include "ostrel/common/unique_fd.h"

namespace ostrel {

// Loopback TCP listener whose calls must carry the service token.
std::shared_ptr<grpc::ServerCredentials> backend_server_credentials();
// A backend's private Unix socket: the 0700 folder keeps other users out, the token still counts.
std::shared_ptr<grpc::ServerCredentials> private_socket_server_credentials();
// Unix-socket listener (protected by the 0700 run directory instead of a token).
std::shared_ptr<grpc::ServerCredentials> unix_server_credentials();

// Memory the transport of one server (all its connections together) may hold for incoming data.
// gRPC assembles a whole message before it checks the receive limit, so only this bound keeps a
// request far past the limit from being buffered: on reaching it the transport resets streams
// (the client sees RESOURCE_EXHAUSTED), starting with the connection that has had streams open
// longest, so a call in flight on another connection can be reset as well. Four messages at the
// receive limit fit at once; replies are not counted.
inline constexpr std::size_t kServerTransportMemory = 32 * 1024 * 1024;

// Receive limits (wire::kTransportReceiveLimit), the transport memory bound and other builder
// settings every server shares.
void apply_server_defaults(grpc::ServerBuilder& builder);

// Starts a backend server on a private socket ("unix:/abs/path": its folder is made 0700, a stale
// socket replaced, a live one or a path over 107 bytes refused) or on a loopback TCP address
// ("127.0.0.1:0" picks a free port, reported in *bound_port). Fails with invalid argument
// "refusing to listen on <address>: only loopback addresses are allowed" for a TCP address that is
// not loopback, and with unavailable "cannot listen on <address>: <why>" when it cannot be bound.
Result<std::unique_ptr<grpc::Server>> start_backend_server(const std::string& address,
                                                           const std::vector<grpc::Service*>& services,
                                                           int* bound_port = nullptr);

// A listening Unix socket of our own at `path` (an HTTP server's): the place made ready as for a
// backend's socket, the socket file 0600. Fails with unavailable "cannot listen on <path>: <why>".
Result<UniqueFd> bind_private_socket(const std::filesystem::path& path);

}  // namespace ostrel
