// The forwarding table: derived from the compiled service descriptors, it maps each method path of
// the twelve backend services to its message types, its streaming kind, how its calls are ordered
// and the backend stub that serves it.
#pragma once

#include <google/protobuf/descriptor.h>
#include <grpcpp/generic/generic_stub.h>

#include <atomic>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "forwarding/backend_clients.h"
#include "forwarding/call_order.h"
#include "ostrel/common/executor.h"

namespace ostrel::gateway::forwarding {

struct ForwardRoute {
  std::string path;  // "/gitclient.v1.RepositoryService/GetStatus"
  const google::protobuf::Descriptor* request;
  const google::protobuf::Descriptor* reply;
  bool server_streaming;
  grpc::GenericStub* stub;
  // A read goes straight through. Any other call enters the client's line of the repository its
  // request names (`repository`; none: the client's one shared line) and holds it until its reply
  // (a stream: until its headers), so one repository's changes reach the backend in arrival order.
  bool read_only;
  const google::protobuf::FieldDescriptor* repository;
  OrderedLines* lines;
  // False while the backend starts: the call then waits for it to be reached.
  const std::atomic<bool>* settled;
  // Counts the callers that left before their call reached the backend.
  std::atomic<std::size_t>* left_unstarted;
};

class ForwardTable {
 public:
  // Throws std::logic_error when a client's service is missing from the compiled descriptors.
  explicit ForwardTable(InnerClients clients);
  // Stops the lines' runner; the server serving the table must have shut down first.
  ~ForwardTable();
  ForwardTable(const ForwardTable&) = delete;
  ForwardTable& operator=(const ForwardTable&) = delete;

  const ForwardRoute* find(const std::string& path) const;
  std::size_t size() const { return routes_.size(); }
  // Repositories (or shared lines) with a change in progress or waiting, over all clients.
  std::size_t busy_lines() const;
  // Callers the gateway saw leave before their call reached the backend (for tests: word of a
  // caller leaving arrives after the caller's own deadline).
  std::size_t callers_left_unstarted() const { return left_unstarted_.load(); }

 private:
  InnerClients clients_;    // keeps the clients, and so their channels, alive
  TaskExecutor runner_{1};  // starts the callers whose turn comes in the lines
  std::vector<std::unique_ptr<grpc::GenericStub>> stubs_;
  std::vector<std::unique_ptr<OrderedLines>> lines_;
  std::unordered_map<std::string, ForwardRoute> routes_;
  std::atomic<std::size_t> left_unstarted_{0};
  // Set once the table is whole. Calls reach it on gRPC's threads, some older than the table, by
  // hand-offs inside gRPC; reading this first orders every later look at a route by our own code.
  std::atomic<bool> published_{false};
};

}  // namespace ostrel::gateway::forwarding
