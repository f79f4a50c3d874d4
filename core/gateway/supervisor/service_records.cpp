/*
 * Holds one record per service in a map that all copies of a handle share under a single lock. A
 * service must be registered first, since the mark calls ignore an unknown name; readers get
 * copies through the snapshot.
 */
#include "supervisor/service_records.h"

namespace ostrel::gateway::supervisor {

SupervisorHandle::SupervisorHandle() : shared_(std::make_shared<Shared>()) {}

void SupervisorHandle::register_service(const std::string& name) {
  std::lock_guard lock(shared_->mu);
  // A repeated registration keeps the existing record and its restart count.
  if (shared_->services.count(name)) return;
  ServiceState s;
  s.name = name;
  shared_->services.emplace(name, std::move(s));
}

void SupervisorHandle::mark_starting(const std::string& name) {
  std::lock_guard lock(shared_->mu);
  auto it = shared_->services.find(name);
  if (it == shared_->services.end()) return;
  it->second.status = ServiceStatus::Starting;
  it->second.last_start = std::chrono::system_clock::now();
  // A failure's reason stays visible only until the next launch begins.
  it->second.last_error.reset();
}

void SupervisorHandle::mark_running(const std::string& name) {
  std::lock_guard lock(shared_->mu);
  auto it = shared_->services.find(name);
  if (it == shared_->services.end()) return;
  it->second.status = ServiceStatus::Running;
  it->second.last_error.reset();
}

void SupervisorHandle::mark_failure(const std::string& name, const std::string& reason,
                                    std::chrono::nanoseconds pause) {
  std::lock_guard lock(shared_->mu);
  auto it = shared_->services.find(name);
  if (it == shared_->services.end()) return;
  it->second.status = ServiceStatus::Failed;
  // The count stops at its maximum instead of wrapping to 0.
  if (it->second.restarts != UINT32_MAX) ++it->second.restarts;
  it->second.last_error = reason;
  it->second.backoff = pause;
}

std::vector<ServiceState> SupervisorHandle::snapshot() const {
  std::lock_guard lock(shared_->mu);
  std::vector<ServiceState> out;
  out.reserve(shared_->services.size());
  // Order follows the hash map, not the order of registration.
  for (const auto& [_, s] : shared_->services) out.push_back(s);
  return out;
}

}  // namespace ostrel::gateway::supervisor
