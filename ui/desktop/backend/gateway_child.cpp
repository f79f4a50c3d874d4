#include "backend/gateway_child.h"

#include <signal.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "ostrel/common/group_stop.h"
#include "ostrel/common/process.h"
#include "ostrel/common/spawn.h"

namespace ostrel::desktop::backend {
namespace {

// Starts the child; returns its pid or -errno.
pid_t fork_child(const std::string& program, const std::string& cwd, bool managed) {
  SpawnRequest req;
  req.argv = {program};
  req.env = environment_entries(environment_map());
  req.cwd = cwd;
  req.own_group = true;
  req.parent_death_signal = managed ? SIGTERM : 0;
  SpawnResult r = spawn_process(req);
  return r.ok() ? r.pid : -r.error;
}

}  // namespace

std::string describe_exit(const ChildExit& exit) {
  int status = exit.wait_status;
  if (WIFEXITED(status)) return "exit status: " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) {
    int sig = WTERMSIG(status);
    std::string text = "signal: " + std::to_string(sig);
    if (const char* abbrev = sigabbrev_np(sig)) text += std::string(" (SIG") + abbrev + ")";
    return text;
  }
  return "wait status " + std::to_string(status);
}

Result<std::unique_ptr<GatewayChild>> GatewayChild::spawn(const std::filesystem::path& program,
                                                          const std::filesystem::path& cwd, bool managed) {
  std::unique_ptr<GatewayChild> child(new GatewayChild());
  child->managed_ = managed;
  if (!managed) {
    pid_t pid = fork_child(program.string(), cwd.string(), false);
    if (pid < 0) return Error{ErrorCode::kInternal, ::strerror(-pid)};
    child->pid_ = pid;
    return child;
  }
  // The holder thread forks and then reaps; the spawn result crosses over under the lock.
  GatewayChild* self = child.get();
  bool started = false;
  int start_error = 0;
  self->holder_ = std::thread([self, &started, &start_error, p = program.string(), c = cwd.string()] {
    pid_t pid = fork_child(p, c, true);
    {
      std::lock_guard lock(self->mu_);
      if (pid < 0) start_error = -pid;
      else self->pid_ = pid;
      started = true;
    }
    self->cv_.notify_all();
    if (pid < 0) return;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    {
      std::lock_guard lock(self->mu_);
      self->exit_ = ChildExit{status};
    }
    self->cv_.notify_all();
  });
  std::unique_lock lock(self->mu_);
  self->cv_.wait(lock, [&] { return started; });
  if (start_error != 0) {
    lock.unlock();
    self->holder_.join();
    return Error{ErrorCode::kInternal, ::strerror(start_error)};
  }
  return child;
}

std::optional<ChildExit> GatewayChild::try_wait() {
  if (!managed_) {
    std::lock_guard lock(mu_);
    if (!exit_) {
      int status;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) exit_ = ChildExit{status};
    }
    return exit_;
  }
  std::lock_guard lock(mu_);
  return exit_;
}

void GatewayChild::stop(std::chrono::milliseconds grace) {
  if (pid_ <= 0) return;
  if (try_wait()) {
    if (holder_.joinable()) holder_.join();
    return;
  }
  auto done = [&] { return try_wait().has_value(); };
  // A managed child is reaped by its holder thread, which tells us; an unmanaged one we look at.
  auto killed = stop_groups({pid_}, grace, [&](std::chrono::steady_clock::time_point deadline) {
    if (managed_) {
      std::unique_lock lock(mu_);
      cv_.wait_until(lock, deadline, [&] { return exit_.has_value(); });
    } else {
      while (!done() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done() ? std::vector<pid_t>{} : std::vector<pid_t>{pid_};
  });
  if (!killed.empty()) {
    if (!managed_) {
      int status;
      if (::waitpid(pid_, &status, 0) == pid_) {
        std::lock_guard lock(mu_);
        exit_ = ChildExit{status};
      }
    }
  }
  if (holder_.joinable()) holder_.join();
}

GatewayChild::~GatewayChild() {
  if (!released_) stop();
  if (holder_.joinable()) holder_.join();
}

}  // namespace ostrel::desktop::backend
