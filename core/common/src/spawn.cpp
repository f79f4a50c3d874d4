#include "ostrel/common/spawn.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "ostrel/common/unique_fd.h"

namespace ostrel {
namespace {

// Everything the child needs, made before the fork: the child only makes system calls.
struct ChildPlan {
  std::vector<char*> argv;
  std::vector<char*> envp;
  const char* cwd = nullptr;
  int fds[3] = {-1, -1, -1};
  pid_t parent = -1;
  int death_signal = 0;
  bool own_group = false;
  bool search = false;
  int report_fd = -1;
};

std::vector<char*> c_strings(const std::vector<std::string>& v) {
  std::vector<char*> out;
  out.reserve(v.size() + 1);
  for (const auto& s : v) out.push_back(const_cast<char*>(s.c_str()));
  out.push_back(nullptr);
  return out;
}

[[noreturn]] void fail_child(int report_fd, int err) {
  (void)!::write(report_fd, &err, sizeof err);
  ::_exit(127);
}

// Runs in the child (after vfork, or in a forked middle process): system calls only.
[[noreturn]] void exec_child(const ChildPlan& p) {
  for (int s = 1; s < NSIG; ++s) {
    struct sigaction sa {};
    if (::sigaction(s, nullptr, &sa) != 0) continue;
    if (sa.sa_handler == SIG_DFL || (sa.sa_handler == SIG_IGN && s != SIGPIPE)) continue;
    sa.sa_handler = SIG_DFL;
    sa.sa_flags = 0;
    sigemptyset(&sa.sa_mask);
    ::sigaction(s, &sa, nullptr);
  }
  if (p.own_group) ::setpgid(0, 0);
  if (p.death_signal != 0) {
    ::prctl(PR_SET_PDEATHSIG, p.death_signal);
    // The parent ended before the signal was armed: nobody would ever stop this child.
    if (::getppid() != p.parent) ::_exit(127);
  }
  int src[3] = {p.fds[0], p.fds[1], p.fds[2]};
  int null_fd = -1;
  for (int& s : src) {
    if (s >= 0) continue;
    if (null_fd < 0) null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null_fd < 0) fail_child(p.report_fd, errno);
    s = null_fd;
  }
  // A source sitting on another standard slot would be overwritten by the first dup2: lift it.
  for (int i = 0; i < 3; ++i) {
    if (src[i] >= 3 || src[i] == i) continue;
    int lifted = ::fcntl(src[i], F_DUPFD_CLOEXEC, 3);
    if (lifted < 0) fail_child(p.report_fd, errno);
    for (int j = i + 1; j < 3; ++j)
      if (src[j] == src[i]) src[j] = lifted;
    src[i] = lifted;
  }
  for (int i = 0; i < 3; ++i) {
    int rc = src[i] == i ? ::fcntl(i, F_SETFD, 0) : ::dup2(src[i], i);
    if (rc < 0) fail_child(p.report_fd, errno);
  }
  // Nothing else of ours stays open in the program (sockets, files being written, other
  // children's pipes); the report pipe closes with the exec.
  ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
  if (p.cwd && ::chdir(p.cwd) != 0) fail_child(p.report_fd, errno);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  if (p.search) ::execvpe(p.argv[0], p.argv.data(), p.envp.data());
  else ::execve(p.argv[0], p.argv.data(), p.envp.data());
  fail_child(p.report_fd, errno);
}

// All signals blocked while the child shares our memory, so no handler of ours runs in it.
struct BlockedSignals {
  sigset_t old;
  BlockedSignals() {
    sigset_t all;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &old);
  }
  ~BlockedSignals() { ::pthread_sigmask(SIG_SETMASK, &old, nullptr); }
};

int read_report(int fd) {
  int err = 0;
  ssize_t n;
  do n = ::read(fd, &err, sizeof err);
  while (n < 0 && errno == EINTR);
  return n == static_cast<ssize_t>(sizeof err) ? err : 0;
}

void reap(pid_t pid) {
  int status;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
}

}  // namespace

SpawnResult spawn_process(const SpawnRequest& request) {
  if (request.argv.empty()) return {-1, EINVAL};
  ChildPlan plan;
  plan.argv = c_strings(request.argv);
  plan.envp = c_strings(request.env);
  const std::string cwd = request.cwd.string();
  if (!cwd.empty()) plan.cwd = cwd.c_str();
  plan.fds[0] = request.stdin_fd;
  plan.fds[1] = request.stdout_fd;
  plan.fds[2] = request.stderr_fd;
  plan.parent = ::getpid();
  plan.death_signal = request.detached ? 0 : request.parent_death_signal;
  plan.own_group = request.own_group && !request.detached;
  plan.search = request.argv[0].find('/') == std::string::npos;

  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return {-1, errno};
  UniqueFd report_read(report[0]), report_write(report[1]);
  plan.report_fd = report_write.fd;

  if (request.detached) {
    // The middle process starts the program in a new session and ends at once: the program is
    // reparented, and we reap only the middle one.
    pid_t middle = ::fork();
    if (middle < 0) return {-1, errno};
    if (middle == 0) {
      ::setsid();
      pid_t program = ::_Fork();
      if (program == 0) exec_child(plan);
      if (program < 0) fail_child(plan.report_fd, errno);
      ::_exit(0);
    }
    report_write.reset();
    reap(middle);
    int err = read_report(report_read.fd);
    return {err == 0 ? 0 : -1, err};
  }

  pid_t pid;
  {
    BlockedSignals blocked;
    // The child borrows our memory until it has called exec: no copy of a large service.
    pid = ::vfork();
    if (pid == 0) exec_child(plan);
  }
  if (pid < 0) return {-1, errno};
  report_write.reset();
  if (int err = read_report(report_read.fd); err != 0) {
    reap(pid);
    return {-1, err};
  }
  return {pid, 0};
}

}  // namespace ostrel
