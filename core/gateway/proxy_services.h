// Generic forwarding of the twelve backend services. One table, derived from the compiled service
// descriptors, maps each method path to its message types, its streaming kind and the backend
// client (channel + lock) that serves it; one reactor forwards any call in that table. Each message
// is checked and re-encoded on the way, so unknown fields are dropped and an unreadable message
// fails the call with INTERNAL and the decode text.
#pragma once

#include <google/protobuf/descriptor.h>
#include <grpcpp/generic/async_generic_service.h>
#include <grpcpp/generic/generic_stub.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "clients.h"

namespace ostrel::gateway {

struct ForwardRoute {
  std::string path;  // "/gitclient.v1.RepositoryService/GetStatus"
  const google::protobuf::Descriptor* request;
  const google::protobuf::Descriptor* reply;
  bool server_streaming;
  grpc::GenericStub* stub;
  FifoMutex* lock;
};

class ForwardTable {
 public:
  // Throws std::logic_error when a client's service is missing from the compiled descriptors.
  explicit ForwardTable(InnerClients clients);
  const ForwardRoute* find(const std::string& path) const;
  std::size_t size() const { return routes_.size(); }

 private:
  InnerClients clients_;  // keeps the clients, and so their locks, alive
  std::vector<std::unique_ptr<grpc::GenericStub>> stubs_;
  std::unordered_map<std::string, ForwardRoute> routes_;
};

// Checks `in` as an encoding of `type` and re-encodes it into `out`: OUT_OF_RANGE above 4 MiB,
// INTERNAL with the decode text when unreadable.
grpc::Status recode(const google::protobuf::Descriptor& type, const grpc::ByteBuffer& in, grpc::ByteBuffer* out);

// Serves every path of the table; any other path (a service the gateway does not forward and
// serves no other way) answers UNIMPLEMENTED.
class Forwarder final : public grpc::CallbackGenericService {
 public:
  explicit Forwarder(InnerClients clients) : table_(std::move(clients)) {}
  grpc::ServerGenericBidiReactor* CreateReactor(grpc::GenericCallbackServerContext* ctx) override;
  const ForwardTable& table() const { return table_; }

 private:
  ForwardTable table_;
};

}  // namespace ostrel::gateway
