#include "ostrel/common/process_stream.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "ostrel/common/child_keeper.h"
#include "ostrel/common/unique_fd.h"

namespace ostrel {
namespace {

constexpr std::size_t kErrorTail = 2048;

}  // namespace

std::unique_ptr<StreamedProcess> StreamedProcess::start(const ProcessRun& run, int* start_errno) {
  ChildOptions options;
  options.parent_death_signal = 0;
  options.own_group = run.keeper != nullptr;
  // Room for the child to run well ahead of its reader, so its work overlaps the reader's pauses
  // (the system's limit for a pipe of one user is 1 MiB by default).
  options.output_pipe_bytes = 1 << 20;
  options.feeds_input = run.input.has_value();
  StartedChild child = start_child(run, options);
  *start_errno = child.start_errno;
  if (child.pid < 0) return nullptr;
  if (child.input.fd >= 0) {
    // Written whole before any output is read: for a child that reads all of its input first.
    // One that ends before taking it all shows that in its exit code; a write to it fails
    // (SIGPIPE is ignored by start_child).
    std::string_view left = *run.input;
    while (!left.empty()) {
      ssize_t w = ::write(child.input.fd, left.data(), left.size());
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) break;
      left.remove_prefix(static_cast<std::size_t>(w));
    }
    child.input.reset();
  }
  std::unique_ptr<StreamedProcess> p(new StreamedProcess());
  p->pid_ = child.pid;
  p->out_fd_ = std::move(child.output);
  p->err_fd_ = std::move(child.errors);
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
