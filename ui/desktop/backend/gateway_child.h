// The gateway program as a child of the application: its own process group, a parent-death
// signal, and a stop that reaches every program the gateway started.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "ostrel/common/error.h"

namespace ostrel::desktop::backend {

// How a started child ended, as wait(2) reports it.
struct ChildExit {
  int wait_status = 0;
};

// "exit status: 3", "signal: 9 (SIGKILL)".
std::string describe_exit(const ChildExit& exit);

// A started gateway. A managed child is forked by a thread of its own that then waits for it, so
// the parent-death signal (SIGTERM) follows that thread, which lives exactly as long as the child;
// if the application dies, the signal reaches the gateway and the gateway stops its backends. A
// detached child gets no parent-death signal and survives the application.
class GatewayChild {
 public:
  // Starts `program` without arguments in `cwd`, standard streams on the null device, in a new
  // process group. errno-style failure in the error's message ("<strerror>").
  static Result<std::unique_ptr<GatewayChild>> spawn(const std::filesystem::path& program,
                                                     const std::filesystem::path& cwd, bool managed);
  ~GatewayChild();  // a managed child is stopped and reaped; a released one is left alone
  GatewayChild(const GatewayChild&) = delete;
  GatewayChild& operator=(const GatewayChild&) = delete;

  pid_t pid() const { return pid_; }
  bool managed() const { return managed_; }

  // Without waiting: how the child ended, or nothing while it runs.
  std::optional<ChildExit> try_wait();

  // SIGTERM to the child's process group, SIGKILL to it after `grace`, then waits until the
  // child is reaped. Idempotent.
  void stop(std::chrono::milliseconds grace = std::chrono::milliseconds(2000));

  // Lets the child run on unmanaged (the detach settings); only for an unmanaged child.
  void release() { released_ = true; }

 private:
  GatewayChild() = default;

  pid_t pid_ = -1;
  bool managed_ = true;
  bool released_ = false;
  std::mutex mu_;
  std::condition_variable cv_;
  std::optional<ChildExit> exit_;
  std::thread holder_;  // managed: forks and reaps the child
};

}  // namespace ostrel::desktop::backend
