#include "backend/gateway_child.h"

#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace ostrel::desktop::backend {
namespace {

// Only async-signal-safe calls between fork and exec.
[[noreturn]] void exec_child(const char* program, const char* cwd, pid_t parent, bool managed, int report_fd) {
  ::setpgid(0, 0);
  if (managed) {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) ::_exit(127);  // the parent thread already ended
  }
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::signal(SIGPIPE, SIG_DFL);
  int null_fd = ::open("/dev/null", O_RDWR);
  if (null_fd >= 0) {
    ::dup2(null_fd, 0);
    ::dup2(null_fd, 1);
    ::dup2(null_fd, 2);
    if (null_fd > 2) ::close(null_fd);
  }
  if (cwd[0] != '\0' && ::chdir(cwd) != 0) {
    int err = errno;
    (void)!::write(report_fd, &err, sizeof err);
    ::_exit(127);
  }
  char* const argv[] = {const_cast<char*>(program), nullptr};
  ::execv(program, argv);
  int err = errno;
  (void)!::write(report_fd, &err, sizeof err);
  ::_exit(127);
}

// Forks the child; returns its pid or -errno. The report pipe tells a failed exec apart from a
// program that ends at once.
pid_t fork_child(const std::string& program, const std::string& cwd, bool managed) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return -errno;
  pid_t parent = ::getpid();
  pid_t pid = ::fork();
  if (pid < 0) {
    int err = errno;
    ::close(fds[0]);
    ::close(fds[1]);
    return -err;
  }
  if (pid == 0) {
    ::close(fds[0]);
    exec_child(program.c_str(), cwd.c_str(), parent, managed, fds[1]);
  }
  ::setpgid(pid, pid);  // also here, so a signal to the group never races the child's own call
  ::close(fds[1]);
  int err = 0;
  ssize_t n;
  do n = ::read(fds[0], &err, sizeof err);
  while (n < 0 && errno == EINTR);
  ::close(fds[0]);
  if (n == sizeof err) {
    int status;
    ::waitpid(pid, &status, 0);
    return -err;
  }
  return pid;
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
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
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
  ::kill(-pid_, SIGTERM);
  auto deadline = std::chrono::steady_clock::now() + grace;
  auto done = [&] { return try_wait().has_value(); };
  if (managed_) {
    std::unique_lock lock(mu_);
    cv_.wait_until(lock, deadline, [&] { return exit_.has_value(); });
  } else {
    while (!done() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (!done()) {
    ::kill(-pid_, SIGKILL);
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
