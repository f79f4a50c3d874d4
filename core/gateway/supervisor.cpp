/*
 * Keeps each started service running: one thread per service forks the program, waits for it to
 * end, records the outcome and launches it again after a growing pause. The records sit in a map
 * shared by the handle's copies under its own lock, while the child process ids and the stop flag
 * are guarded by the supervisor's lock. Destruction sets the flag, signals the children's process
 * groups and joins the threads, so a thread has to look at the flag again once it has stored a new
 * process id.
 */
#include "supervisor.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <signal.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "log.h"

namespace ostrel::gateway {
namespace {

std::string os_error_text(int err) { return std::string(strerror(err)) + " (os error " + std::to_string(err) + ")"; }

// Holds either a process id with error 0, or pid -1 with the errno of the step that failed.
struct Spawned {
  pid_t pid = -1;
  int error = 0;
};

// Starts `program` without arguments in its own process group. The child gets SIGTERM when the
// thread that started it ends, so the caller must stay alive (waiting) as long as the child runs.
Spawned spawn_child(const std::filesystem::path& program) {
  int report[2];
  // The pipe tells a failed exec from a successful one. Success closes the child's write end
  // through close-on-exec and the parent reads end of file; failure sends the errno through it.
  if (::pipe2(report, O_CLOEXEC) != 0) return {-1, errno};
  // The path and argument array are built before the fork, because the child of a multi-threaded
  // process should make only async-signal-safe calls until exec, which rules out allocation.
  const std::string path = program.string();
  const bool search = path.find('/') == std::string::npos;
  char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
  const pid_t parent = ::getpid();
  pid_t pid = ::fork();
  if (pid < 0) {
    int err = errno;
    ::close(report[0]);
    ::close(report[1]);
    return {-1, err};
  }
  if (pid == 0) {
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) ::_exit(127);  // the gateway died before the signal was armed
    // Only the standard streams are passed on: any other descriptor of the gateway (a socket, a
    // file being written) would otherwise stay open in the backend for its whole life.
    ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    // A signal mask survives exec, so signals blocked in the starting thread would otherwise stay
    // blocked in the backend.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (search)
      ::execvp(argv[0], argv);
    else
      ::execv(argv[0], argv);
    int err = errno;
    // The pipe is still open here because close_range only marked the descriptors to be closed at
    // exec.
    ssize_t ignored = ::write(report[1], &err, sizeof err);
    (void)ignored;
    ::_exit(127);
  }
  ::close(report[1]);
  // The parent has to close its own write end before this read, or end of file would never arrive.
  int err = 0;
  ssize_t n;
  do n = ::read(report[0], &err, sizeof err);
  while (n < 0 && errno == EINTR);
  ::close(report[0]);
  // A complete errno means the exec failed; the child is reaped here so that it does not remain as
  // a zombie.
  if (n == static_cast<ssize_t>(sizeof err)) {
    int status;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return {-1, err};
  }
  return {pid, 0};
}

}  // namespace

SupervisorHandle::SupervisorHandle() : shared_(std::make_shared<Shared>()) {}

void SupervisorHandle::register_service(const std::string& name) {
  std::lock_guard lock(shared_->mu);
  // A repeated registration keeps the existing record, with its restart count and last error.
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
  // The reason of the previous failure is visible only until the next launch begins; the restart
  // count and pause are kept.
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
  // The count stops at its maximum instead of wrapping to 0. Failed launches and clean exits add
  // to it as well as crashes.
  if (it->second.restarts != UINT32_MAX) ++it->second.restarts;
  it->second.last_error = reason;
  it->second.backoff = pause;
}

std::vector<ServiceState> SupervisorHandle::snapshot() const {
  std::lock_guard lock(shared_->mu);
  std::vector<ServiceState> out;
  out.reserve(shared_->services.size());
  // The records are copied under the lock, so a reader can use them freely afterwards; their order
  // is that of the hash map, not launch order.
  for (const auto& [_, s] : shared_->services) out.push_back(s);
  return out;
}

std::filesystem::path resolve_service_path(const std::string& name) {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || !exe.has_parent_path()) return name;
  auto candidate = exe.parent_path() / name;
  struct stat st;
  // stat follows links, so a dangling link counts as absent and the bare name is returned.
  if (::stat(candidate.c_str(), &st) == 0) return candidate;
  return name;
}

std::string describe_wait_status(int status) {
  if (WIFEXITED(status)) return "exit status: " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) {
    int sig = WTERMSIG(status);
    std::string text = "signal: " + std::to_string(sig);
    // The abbreviation comes without its "SIG" prefix and is null for a number that has none; then
    // only the number is shown.
    if (const char* abbrev = sigabbrev_np(sig)) text += std::string(" (SIG") + abbrev + ")";
    if (WCOREDUMP(status)) text += " (core dumped)";
    return text;
  }
  return "unknown wait status " + std::to_string(status);
}

Supervisor::Supervisor(SupervisorHandle handle, SupervisorTiming timing)
    : handle_(std::move(handle)), timing_(timing) {}

Supervisor::~Supervisor() {
  std::unique_lock lock(mu_);
  stopping_ = true;
  // A negative id addresses the whole process group. Each child leads its own group, so processes
  // it started there are signalled too.
  for (const auto& [_, pid] : children_) ::kill(-pid, SIGTERM);
  stop_cv_.notify_all();
  // Waiting releases the lock, which lets the threads take their reaped children off the list; the
  // wait ends early once the list is empty.
  stop_cv_.wait_for(lock, timing_.stop_grace, [&] { return children_.empty(); });
  for (const auto& [_, pid] : children_) ::kill(-pid, SIGKILL);
  // The threads take this lock before they return, so joining while holding it would deadlock.
  lock.unlock();
  for (auto& t : tasks_) t.join();
}

void Supervisor::start_service(const std::string& name, std::filesystem::path program) {
  // The record has to exist before the thread runs, because the mark calls ignore an unknown name.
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
  // The wait yields the stop flag, so true here means the pause ran its full length and the
  // service may be launched again.
  return !stop_cv_.wait_for(lock, pause, [&] { return stopping_; });
}

void Supervisor::run(const std::string& name, const std::filesystem::path& program) {
  auto log = logger(kLogMain);
  std::chrono::milliseconds pause = timing_.first_pause;
  for (;;) {
    {
      std::lock_guard lock(mu_);
      if (stopping_) return;
    }
    handle_.mark_starting(name);
    log->info("Starting service service={} path={}", name, program.string());
    Spawned child = spawn_child(program);
    if (child.pid < 0) {
      std::string reason = os_error_text(child.error);
      log->error("Failed to spawn service service={} error={}", name, reason);
      handle_.mark_failure(name, reason, pause);
    } else {
      {
        std::lock_guard lock(mu_);
        children_[name] = child.pid;
        // The destructor may have signalled the listed children while this one was still being
        // spawned; it is told to stop here instead.
        if (stopping_) ::kill(-child.pid, SIGTERM);
      }
      handle_.mark_running(name);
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
      // Wakes a destructor that is waiting for the list to become empty.
      stop_cv_.notify_all();
      if (wait_error != 0) {
        std::string reason = os_error_text(wait_error);
        log->error("Failed waiting for service service={} error={}", name, reason);
        handle_.mark_failure(name, reason, pause);
        ::kill(-child.pid, SIGKILL);
      } else if (stopping) {
        return;
      } else if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        // A backend that is gone cannot serve, however it ended: it is started again, and health
        // reports it unavailable until then.
        log->info("Service exited cleanly service={}", name);
        handle_.mark_failure(name, "exit status " + describe_wait_status(status), pause);
      } else {
        std::string desc = describe_wait_status(status);
        log->error("Service crashed service={} status={}", name, desc);
        handle_.mark_failure(name, "exit status " + desc, pause);
      }
    }
    if (!pause_or_stop(pause)) return;
    // With the default timing the pauses are 1, 2, 4, 8, 16 and then 30 seconds.
    pause = std::min(pause * 2, timing_.max_pause);
  }
}

}  // namespace ostrel::gateway
