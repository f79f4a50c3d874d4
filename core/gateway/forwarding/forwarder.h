// Generic forwarding of the twelve backend services: one reactor forwards any call in the
// forwarding table, checking and re-encoding each message on the way (unknown fields dropped, an
// unreadable message fails the call with INTERNAL and the decode text). The caller's deadline,
// metadata, and the backend's headers and trailers travel on.
#pragma once

#include <grpcpp/generic/async_generic_service.h>

#include <condition_variable>
#include <cstddef>
#include <mutex>

#include "forwarding/backend_clients.h"
#include "forwarding/forward_table.h"

namespace ostrel::gateway::forwarding {

// The forwarded calls still alive. A call's last callback (its backend call's end) can come after
// the server has shut down, and the call holds the backend's channel through its client context:
// released there, on gRPC's own thread, the last hold on a channel would tear down the queue that
// thread runs on.
class LiveCalls {
 public:
  void enter();
  void leave();
  // Returns once every call that entered has left.
  void wait_none();

 private:
  std::mutex mu_;
  std::condition_variable none_;
  std::size_t count_ = 0;
};

// Serves every path of the table; any other path (a service the gateway does not forward and
// serves no other way) answers UNIMPLEMENTED. Destroy it only after the server has shut down: it
// then waits for the calls still ending before their table and channels go.
class Forwarder final : public grpc::CallbackGenericService {
 public:
  explicit Forwarder(InnerClients clients) : table_(std::move(clients)) {}
  ~Forwarder() override { live_.wait_none(); }
  Forwarder(const Forwarder&) = delete;
  Forwarder& operator=(const Forwarder&) = delete;
  grpc::ServerGenericBidiReactor* CreateReactor(grpc::GenericCallbackServerContext* ctx) override;
  const ForwardTable& table() const { return table_; }

 private:
  ForwardTable table_;
  LiveCalls live_;
};

}  // namespace ostrel::gateway::forwarding
