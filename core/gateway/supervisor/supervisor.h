// The backends as child processes: the tasks that launch each one, wait for it and launch it again
// with a growing pause, recording each step in the service records.
#pragma once

#include <sys/types.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "ostrel/common/endpoints.h"
#include "supervisor/child_process.h"
#include "supervisor/service_records.h"

namespace ostrel::gateway::supervisor {

// The six backends, in launch order.
inline constexpr std::array<const ServiceEndpoint*, 6> kBackendLaunchOrder = {
    &kGitCoreEndpoint, &kDiffEngineEndpoint, &kIndexerEndpoint, &kSearchEndpoint, &kCredEndpoint, &kAiEngineEndpoint};

struct SupervisorTiming {
  std::chrono::milliseconds first_pause{1000};
  std::chrono::milliseconds max_pause{30000};
  std::chrono::milliseconds stop_grace{2000};  // between SIGTERM and SIGKILL
  // A backend that ran this long before it ended was healthy: its next pause starts over at
  // first_pause, so one crash after hours does not wait as long as a crash loop would.
  std::chrono::milliseconds healthy_run{60000};
  // The first relaunches of a crash loop are the ones a person waits through: their pause grows
  // to at most quick_pause_cap; only later ones grow on to max_pause.
  unsigned quick_restarts = 5;
  std::chrono::milliseconds quick_pause_cap{2000};
};

// The pause before the relaunch that follows the `failures`-th failure in a row (1 for the first
// since the backend last ran healthy): first_pause, doubled at each failure, at most
// quick_pause_cap for the first quick_restarts failures and at most max_pause after them.
std::chrono::milliseconds restart_pause(unsigned failures, const SupervisorTiming& timing);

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

}  // namespace ostrel::gateway::supervisor
