/*
 * Builds the map from method path to route once, in the constructor, by walking the compiled
 * descriptor of each client's service; find then only reads it. The routes of one client share its
 * stub and its lines through raw pointers.
 */
#include "forwarding/forward_table.h"

#include <stdexcept>

namespace ostrel::gateway::forwarding {

ForwardTable::ForwardTable(InnerClients clients) : clients_(std::move(clients)) {
  const auto* pool = google::protobuf::DescriptorPool::generated_pool();
  for (const ClientHandle& h : clients_.handles()) {
    const google::protobuf::ServiceDescriptor* service = pool->FindServiceByName(h.service);
    if (service == nullptr) throw std::logic_error("service " + h.service + " is not compiled in");
    // Held by unique_ptr, so the pointers stored in routes stay valid when the vector grows.
    stubs_.push_back(std::make_unique<grpc::GenericStub>(h.channel));
    lines_.push_back(std::make_unique<OrderedLines>(runner_));
    for (int i = 0; i < service->method_count(); ++i) {
      const google::protobuf::MethodDescriptor* m = service->method(i);
      if (m->client_streaming()) continue;  // no forwarded service has one; it would not be forwardable as such
      std::string path = "/" + h.service + "/" + m->name();
      routes_.emplace(path,
                      ForwardRoute{path, m->input_type(), m->output_type(), m->server_streaming(), stubs_.back().get(),
                                   is_read_method(m->name()), repository_field(*m->input_type()), lines_.back().get(),
                                   h.settled.get(), &left_unstarted_});
    }
  }
  // Pairs with the acquire load in find: a thread that sees true also sees every route written
  // above.
  published_.store(true, std::memory_order_release);
}

// Members are destroyed in reverse order, lines before runner, so the runner is stopped while the
// lines still exist.
ForwardTable::~ForwardTable() { runner_.stop(); }

std::size_t ForwardTable::busy_lines() const {
  std::size_t n = 0;
  for (const auto& l : lines_) n += l->busy_keys();
  return n;
}

const ForwardRoute* ForwardTable::find(const std::string& path) const {
  if (!published_.load(std::memory_order_acquire)) return nullptr;
  auto it = routes_.find(path);
  return it == routes_.end() ? nullptr : &it->second;
}

}  // namespace ostrel::gateway::forwarding
