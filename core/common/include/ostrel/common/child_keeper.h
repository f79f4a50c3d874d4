// Ends what a service's children started when the service ends without the chance to (kill -9):
// each child leads a process group, and a small keeper process holds the list of live groups and
// ends them when the service's end of its socket closes. The parent-death signal alone reaches
// only the child itself, not the hook or helper it runs.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "ostrel/common/error.h"
#include "ostrel/common/unique_fd.h"

namespace ostrel {

// The mode word a program answers with run_child_keeper.
inline constexpr char kChildKeeperMode[] = "child-keeper";

// How long a group gets between SIGTERM and SIGKILL once the service is gone.
inline constexpr std::chrono::milliseconds kKeeperGrace{2000};

class ChildGroupKeeper {
 public:
  // Starts `argv` (a program that runs run_child_keeper on its standard input) as the keeper.
  static Result<std::unique_ptr<ChildGroupKeeper>> start(std::vector<std::string> argv);
  // Closes our end: the keeper ends the groups still listed, then exits; it is reaped here.
  ~ChildGroupKeeper();
  ChildGroupKeeper(const ChildGroupKeeper&) = delete;
  ChildGroupKeeper& operator=(const ChildGroupKeeper&) = delete;

  // A child that leads the group `group` started / was reaped.
  void add(pid_t group);
  void remove(pid_t group);

  pid_t pid() const { return pid_; }

 private:
  ChildGroupKeeper(int fd, pid_t pid) : fd_(fd), pid_(pid) {}
  void send(char sign, pid_t group);
  UniqueFd fd_;
  pid_t pid_;
};

// The keeper's loop: reads "+<group>" and "-<group>" lines from `in_fd` until end of file, then
// sends SIGTERM to every group still listed and SIGKILL after `grace` to those not yet gone.
// Ignores SIGTERM, SIGINT and SIGHUP meanwhile: it ends with the service's socket, not with a
// signal meant for the service. Returns the exit code.
int run_child_keeper(int in_fd, std::chrono::milliseconds grace = kKeeperGrace);

}  // namespace ostrel
