/*
 * Runs one thread per service that spawns the program, waits for it, records how it ended and
 * relaunches it after a pause computed from the failures in a row. The lock guards the child list
 * and the stop flag, and the condition variable serves both ways: it cuts pauses short at shutdown
 * and tells the destructor that a child is gone.
 */
#include "supervisor/supervisor.h"

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <vector>

#include "ostrel/common/group_stop.h"

#include "startup/loggers.h"
#include "startup/os_error_text.h"

namespace ostrel::gateway::supervisor {

std::chrono::milliseconds restart_pause(unsigned failures, const SupervisorTiming& timing) {
  std::chrono::milliseconds pause = std::min(timing.first_pause, timing.max_pause);
  for (unsigned n = 2; n <= failures && pause < timing.max_pause; ++n) {
    const auto cap = n <= timing.quick_restarts ? std::min(timing.quick_pause_cap, timing.max_pause) : timing.max_pause;
    // With the default timing, failure 1 gives 1 s, failures 2 to 5 give 2 s, then 4, 8, 16 and 30
    // s follow. The outer max keeps the pause from shrinking when quick_pause_cap is below
    // first_pause.
    pause = std::max(pause, std::min(pause * 2, cap));
  }
  return pause;
}

Supervisor::Supervisor(SupervisorHandle handle, SupervisorTiming timing)
    : handle_(std::move(handle)), timing_(timing) {}

Supervisor::~Supervisor() {
  std::unique_lock lock(mu_);
  stopping_ = true;
  // Reads the child list, so it must be called with the lock held.
  auto running = [&] {
    std::vector<pid_t> groups;
    for (const auto& [_, pid] : children_) groups.push_back(pid);
    return groups;
  };
  stop_cv_.notify_all();
  // Each task's wait reaps its child and takes it off the list, under the lock we wait on.
  stop_groups(running(), timing_.stop_grace, [&](std::chrono::steady_clock::time_point deadline) {
    // Waiting releases the lock so that the threads can remove their children; what is still
    // listed afterwards is returned as running.
    stop_cv_.wait_until(lock, deadline, [&] { return children_.empty(); });
    return running();
  });
  // The threads need this lock to finish, so it is released before the joins.
  lock.unlock();
  for (auto& t : tasks_) t.join();
}

void Supervisor::start_service(const std::string& name, std::filesystem::path program) {
  handle_.register_service(name);
  std::lock_guard lock(mu_);
  tasks_.emplace_back([this, name, program = std::move(program)] { run(name, program); });
}

std::optional<pid_t> Supervisor::child_pid(const std::string& name) const {
  std::lock_guard lock(mu_);
  auto it = children_.find(name);
  if (it == children_.end()) return std::nullopt;
  return it->second;
}

bool Supervisor::pause_or_stop(std::chrono::milliseconds pause) {
  std::unique_lock lock(mu_);
  // True means the pause ran out; false means the supervisor is stopping.
  return !stop_cv_.wait_for(lock, pause, [&] { return stopping_; });
}

void Supervisor::run(const std::string& name, const std::filesystem::path& program) {
  auto log = startup::logger(startup::kLogMain);
  unsigned failures = 1;  // in a row, counting the one that the coming pause follows
  auto pause = [&] { return restart_pause(failures, timing_); };
  for (;;) {
    {
      std::lock_guard lock(mu_);
      if (stopping_) return;
    }
    handle_.mark_starting(name);
    log->info("Starting service service={} path={}", name, program.string());
    Spawned child = spawn_child(program);
    if (child.pid < 0) {
      std::string reason = startup::os_error_text(child.error);
      log->error("Failed to spawn service service={} error={}", name, reason);
      handle_.mark_failure(name, reason, pause());
    } else {
      {
        std::lock_guard lock(mu_);
        children_[name] = child.pid;
        // A child spawned while the destructor was already collecting process ids would miss its
        // signal, so it is sent here.
        if (stopping_) ::kill(-child.pid, SIGTERM);
      }
      handle_.mark_running(name);
      const auto started_at = std::chrono::steady_clock::now();
      int status = 0;
      pid_t r;
      do r = ::waitpid(child.pid, &status, 0);
      while (r < 0 && errno == EINTR);
      int wait_error = r < 0 ? errno : 0;
      bool stopping;
      {
        std::lock_guard lock(mu_);
        children_.erase(name);
        stopping = stopping_;
      }
      stop_cv_.notify_all();
      // The reset comes before the failure is recorded, so the record and the actual wait both use
      // the short pause: after failure 9, a run of two hours leads to 1 s, not 30 s.
      if (std::chrono::steady_clock::now() - started_at >= timing_.healthy_run) failures = 1;
      if (wait_error != 0) {
        std::string reason = startup::os_error_text(wait_error);
        log->error("Failed waiting for service service={} error={}", name, reason);
        handle_.mark_failure(name, reason, pause());
        ::kill(-child.pid, SIGKILL);
      } else if (stopping) {
        return;
      } else if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        // A backend that is gone cannot serve, however it ended: it is started again, and health
        // reports it unavailable until then.
        log->info("Service exited cleanly service={}", name);
        handle_.mark_failure(name, describe_wait_status(status), pause());
      } else {
        std::string desc = describe_wait_status(status);
        log->error("Service crashed service={} status={}", name, desc);
        handle_.mark_failure(name, "exit status " + desc, pause());
      }
    }
    if (!pause_or_stop(pause())) return;
    // Counted only after the pause, so the recorded pause and the one waited are the same.
    if (failures < std::numeric_limits<unsigned>::max()) ++failures;
  }
}

}  // namespace ostrel::gateway::supervisor
