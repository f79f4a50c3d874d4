#include "ostrel/common/process_stream.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <vector>

#include "ostrel/common/child_keeper.h"
#include "ostrel/common/secret_variables.h"
#include "ostrel/common/spawn.h"
#include "ostrel/common/unique_fd.h"

namespace ostrel {
namespace {

constexpr std::size_t kErrorTail = 2048;

// A reader that stops reading must not end this process (the same rule as run_process).
void ignore_sigpipe() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction old {};
    if (::sigaction(SIGPIPE, nullptr, &old) == 0 && old.sa_handler == SIG_DFL) ::signal(SIGPIPE, SIG_IGN);
  });
}

}  // namespace

std::unique_ptr<StreamedProcess> StreamedProcess::start(const ProcessRun& run, int* start_errno) {
  ignore_sigpipe();
  *start_errno = 0;
  if (run.argv.empty()) {
    *start_errno = EINVAL;
    return nullptr;
  }
  SpawnRequest spawn;
  spawn.argv = run.argv;
  spawn.env = run.env ? *run.env : environment_entries(environment_map());
  if (!run.keeps_service_token) remove_secret_variables(spawn.env);
  spawn.cwd = run.cwd;
  spawn.parent_death_signal = 0;
  spawn.own_group = run.keeper != nullptr;

  int out[2], err[2];
  if (::pipe2(out, O_CLOEXEC) != 0) {
    *start_errno = errno;
    return nullptr;
  }
  UniqueFd out_read(out[0]), out_write(out[1]);
  if (::pipe2(err, O_CLOEXEC) != 0) {
    *start_errno = errno;
    return nullptr;
  }
  UniqueFd err_read(err[0]), err_write(err[1]);
  // Room for the child to run well ahead of its reader, so its work overlaps the reader's pauses
  // (the system's limit for a pipe of one user is 1 MiB by default; a refusal keeps the default).
  ::fcntl(out_read.fd, F_SETPIPE_SZ, 1 << 20);
  spawn.stdout_fd = out_write.fd;
  spawn.stderr_fd = err_write.fd;
  SpawnResult started = spawn_process(spawn);
  out_write.reset();
  err_write.reset();
  if (!started.ok()) {
    *start_errno = started.error;
    return nullptr;
  }
  if (run.keeper) run.keeper->add(started.pid);
  std::unique_ptr<StreamedProcess> p(new StreamedProcess());
  p->pid_ = started.pid;
  p->out_fd_ = std::move(out_read);
  p->err_fd_ = std::move(err_read);
  p->keeper_ = run.keeper;
  return p;
}

StreamedProcess::~StreamedProcess() {
  if (!reaped_ && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    close_fds();
    wait();
  }
  close_fds();
}

void StreamedProcess::close_fds() {
  out_fd_.reset();
  err_fd_.reset();
}

bool StreamedProcess::read(std::string& out) {
  char buf[1 << 16];
  while (out_fd_.fd >= 0) {
    pollfd fds[2];
    nfds_t n = 0;
    fds[n++] = {out_fd_.fd, POLLIN, 0};
    if (err_fd_.fd >= 0) fds[n++] = {err_fd_.fd, POLLIN, 0};
    int ready = ::poll(fds, n, -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      close_fds();
      return false;
    }
    if (n == 2 && fds[1].revents) {
      ssize_t k = ::read(err_fd_.fd, buf, sizeof buf);
      if (k > 0) {
        err_.append(buf, static_cast<std::size_t>(k));
        if (err_.size() > 2 * kErrorTail) err_.erase(0, err_.size() - kErrorTail);
      } else if (k == 0 || (errno != EINTR && errno != EAGAIN)) {
        err_fd_.reset();
      }
    }
    if (!fds[0].revents) continue;
    ssize_t k = ::read(out_fd_.fd, buf, sizeof buf);
    if (k > 0) {
      out.append(buf, static_cast<std::size_t>(k));
      return true;
    }
    if (k < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    out_fd_.reset();
  }
  return false;
}

int StreamedProcess::wait() {
  if (reaped_) return exit_code_;
  if (out_fd_.fd >= 0) {
    // Output nobody will read: the child would wait on the full pipe for ever.
    ::kill(pid_, SIGKILL);
    close_fds();
  }
  // Whatever the child wrote to standard error before it ended.
  char buf[4096];
  while (err_fd_.fd >= 0) {
    ssize_t k = ::read(err_fd_.fd, buf, sizeof buf);
    if (k > 0) {
      err_.append(buf, static_cast<std::size_t>(k));
      continue;
    }
    if (k < 0 && errno == EINTR) continue;
    err_fd_.reset();
  }
  if (err_.size() > kErrorTail) err_.erase(0, err_.size() - kErrorTail);
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0) {
    if (errno != EINTR) {
      reaped_ = true;
      if (keeper_) keeper_->remove(pid_);
      return exit_code_;
    }
  }
  reaped_ = true;
  if (keeper_) keeper_->remove(pid_);
  exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return exit_code_;
}

}  // namespace ostrel
