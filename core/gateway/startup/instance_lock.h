// One gateway per run directory: the lock the gateway holds on "gateway.lock" there for its whole
// life. A second gateway on the same folder would take over the first one's socket and backends'
// sockets and leave it unreachable, so it must stop before it touches any of them.
#pragma once

#include <filesystem>

#include "ostrel/common/error.h"
#include "ostrel/common/unique_fd.h"

namespace ostrel::gateway::startup {

inline constexpr char kInstanceLockFile[] = "gateway.lock";

class InstanceLock {
 public:
  // Takes the lock in `run_dir` (a checked run directory) without waiting and records this
  // process's id in the file. FAILED_PRECONDITION "another gateway (process 1234) is running on
  // run directory /x" while another process holds it.
  static Result<InstanceLock> acquire(const std::filesystem::path& run_dir);

  InstanceLock(InstanceLock&&) noexcept = default;
  InstanceLock& operator=(InstanceLock&&) = delete;
  InstanceLock(const InstanceLock&) = delete;

 private:
  explicit InstanceLock(int fd) : fd_(fd) {}
  UniqueFd fd_;  // closing it (or the process ending) releases the lock
};

}  // namespace ostrel::gateway::startup
