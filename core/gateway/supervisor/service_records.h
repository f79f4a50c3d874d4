// The supervision record of each backend (status, restarts, last error, pause), shared by the
// supervision tasks that write them and the health report that reads them.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace ostrel::gateway::supervisor {

enum class ServiceStatus : uint8_t { Starting = 0, Running = 1, Failed = 2, Stopped = 3 };

struct ServiceState {
  std::string name;
  ServiceStatus status = ServiceStatus::Starting;
  uint32_t restarts = 0;
  std::optional<std::string> last_error;
  std::chrono::nanoseconds backoff = std::chrono::seconds(1);
  std::optional<std::chrono::system_clock::time_point> last_start;
};

// Copies share one map; every operation changes at most one record under the map's lock.
class SupervisorHandle {
 public:
  SupervisorHandle();
  void register_service(const std::string& name);
  void mark_starting(const std::string& name);
  void mark_running(const std::string& name);
  void mark_failure(const std::string& name, const std::string& reason, std::chrono::nanoseconds pause);
  std::vector<ServiceState> snapshot() const;

 private:
  struct Shared {
    mutable std::mutex mu;
    std::unordered_map<std::string, ServiceState> services;
  };
  std::shared_ptr<Shared> shared_;
};

}  // namespace ostrel::gateway::supervisor
