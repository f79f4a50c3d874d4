// Generic forwarding of the twelve backend services: one reactor forwards any call in the
// forwarding table, checking and re-encoding each message on the way (unknown fields dropped, an
// unreadable message fails the call with INTERNAL and the decode text). The caller's deadline,
// metadata, and the backend's headers and trailers travel on.
#pragma once

#include <grpcpp/generic/async_generic_service.h>

#include "forwarding/backend_clients.h"
#include "forwarding/forward_table.h"

namespace ostrel::gateway::forwarding {

// Serves every path of the table; any other path (a service the gateway does not forward and
// serves no other way) answers UNIMPLEMENTED. Destroy it only after the server has shut down.
class Forwarder final : public grpc::CallbackGenericService {
 public:
  explicit Forwarder(InnerClients clients) : table_(std::move(clients)) {}
  grpc::ServerGenericBidiReactor* CreateReactor(grpc::GenericCallbackServerContext* ctx) override;
  const ForwardTable& table() const { return table_; }

 private:
  ForwardTable table_;
};

}  // namespace ostrel::gateway::forwarding
