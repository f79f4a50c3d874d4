// The forwarding table: derived from the compiled service descriptors, it maps each method path of
// the twelve backend services to its message types, its streaming kind and the backend client
// (stub, FIFO lock and admission line) that serves it.
#pragma once

#include <google/protobuf/descriptor.h>
#include <grpcpp/generic/generic_stub.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "forwarding/backend_clients.h"
#include "ostrel/common/executor.h"
#include "ostrel/common/fifo_mutex.h"

namespace ostrel::gateway::forwarding {

struct ForwardRoute {
  std::string path;  // "/gitclient.v1.RepositoryService/GetStatus"
  const google::protobuf::Descriptor* request;
  const google::protobuf::Descriptor* reply;
  bool server_streaming;
  grpc::GenericStub* stub;
  FifoMutex* lock;
  // The client's admission line: one worker that takes the client's lock for each waiting call in
  // arrival order, so a call waiting for a busy client blocks neither gRPC's threads nor the calls
  // of other clients.
  TaskExecutor* admission;
};

class ForwardTable {
 public:
  // Throws std::logic_error when a client's service is missing from the compiled descriptors.
  explicit ForwardTable(InnerClients clients);
  // Stops the admission lines; the server serving the table must have shut down first.
  ~ForwardTable();
  ForwardTable(const ForwardTable&) = delete;
  ForwardTable& operator=(const ForwardTable&) = delete;

  const ForwardRoute* find(const std::string& path) const;
  std::size_t size() const { return routes_.size(); }

 private:
  InnerClients clients_;  // keeps the clients, and so their locks, alive
  std::vector<std::unique_ptr<grpc::GenericStub>> stubs_;
  std::vector<std::unique_ptr<TaskExecutor>> admissions_;
  std::unordered_map<std::string, ForwardRoute> routes_;
};

}  // namespace ostrel::gateway::forwarding
