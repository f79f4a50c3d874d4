// Servers of our programs: loopback TCP listeners that require the service token, and the
// Unix-socket listener of the gateway.
#pragma once

#include <grpcpp/grpcpp.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace ostrel {

// Loopback TCP listener whose calls must carry the service token.
std::shared_ptr<grpc::ServerCredentials> backend_server_credentials();
// Unix-socket listener (protected by the 0700 run directory instead of a token).
std::shared_ptr<grpc::ServerCredentials> unix_server_credentials();

// The memory a server's transport may hold for calls in flight: room for several requests at the
// receive limit at once, and the most an oversized request costs before it is refused.
inline constexpr std::size_t kServerMemoryQuota = 64u << 20;

// Receive limits (wire::kTransportReceiveLimit, kServerMemoryQuota) and other builder settings
// every server shares.
void apply_server_defaults(grpc::ServerBuilder& builder);

// Starts a backend server on a loopback TCP address ("127.0.0.1:0" picks a free port, reported
// in *bound_port). Throws std::invalid_argument "refusing to listen on <address>: only loopback
// addresses are allowed" for an address that is not loopback and std::runtime_error when the
// address cannot be bound.
std::unique_ptr<grpc::Server> start_backend_server(const std::string& address,
                                                   const std::vector<grpc::Service*>& services,
                                                   int* bound_port = nullptr);

}  // namespace ostrel
