// The backends as child processes: their shared state records, and the tasks that launch each one,
// wait for it and launch it again with a growing pause.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace ostrel::gateway {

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

// The six backends, in launch order.
inline constexpr const char* kBackendPrograms[] = {"ostrel-git-core", "ostrel-diff-engine", "ostrel-indexer",
                                                   "ostrel-search",   "ostrel-cred",        "ostrel-ai-engine"};

// The program next to the gateway's executable when an entry of that name exists there (following
// links), else the bare name for a PATH search.
std::filesystem::path resolve_service_path(const std::string& name);

// "exit status: 3", "signal: 9 (SIGKILL)", "signal: 6 (SIGABRT) (core dumped)".
std::string describe_wait_status(int status);

struct SupervisorTiming {
  std::chrono::milliseconds first_pause{1000};
  std::chrono::milliseconds max_pause{30000};
  std::chrono::milliseconds stop_grace{2000};  // between SIGTERM and SIGKILL
};

// Owns the supervision tasks and their children. Children die with the gateway (parent-death
// signal, own process group); destroying the supervisor stops them: SIGTERM, then SIGKILL after the
// grace period.
class Supervisor {
 public:
  explicit Supervisor(SupervisorHandle handle, SupervisorTiming timing = {});
  ~Supervisor();
  Supervisor(const Supervisor&) = delete;
  Supervisor& operator=(const Supervisor&) = delete;

  // Registers `name` and starts its supervision task; returns once the record exists.
  void start_service(const std::string& name, std::filesystem::path program);
  void start_service(const std::string& name) { start_service(name, resolve_service_path(name)); }

  // Process id of the service's running child, if any (for tests and diagnostics).
  std::optional<pid_t> child_pid(const std::string& name) const;

 private:
  void run(const std::string& name, const std::filesystem::path& program);
  bool pause_or_stop(std::chrono::milliseconds pause);
  void stop_child(pid_t pid);

  SupervisorHandle handle_;
  SupervisorTiming timing_;
  mutable std::mutex mu_;
  std::condition_variable stop_cv_;
  bool stopping_ = false;
  std::unordered_map<std::string, pid_t> children_;
  std::vector<std::thread> tasks_;
};

}  // namespace ostrel::gateway
