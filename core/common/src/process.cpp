#include "ostrel/common/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <deque>
#include <mutex>
#include <sstream>

#include "ostrel/common/atomic_file.h"
#include "ostrel/common/child_keeper.h"
#include "ostrel/common/group_stop.h"
#include "ostrel/common/secret_variables.h"
#include "ostrel/common/spawn.h"
#include "ostrel/common/unique_fd.h"

extern char** environ;

namespace ostrel {
namespace {

struct Pipe {
  UniqueFd read, write;
  bool open() {
    int p[2];
    if (::pipe2(p, O_CLOEXEC) != 0) return false;
    read.fd = p[0];
    write.fd = p[1];
    return true;
  }
};

void ignore_sigpipe_once() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction old {};
    if (::sigaction(SIGPIPE, nullptr, &old) == 0 && old.sa_handler == SIG_DFL) ::signal(SIGPIPE, SIG_IGN);
  });
}

// Keeps at most `limit` bytes of `s`, the newest; trims in batches so appends stay cheap.
void keep_tail(std::string& s, std::size_t limit, bool final, bool& truncated) {
  if (limit == 0 || s.size() <= limit) return;
  if (!final && s.size() < 2 * limit) return;
  s.erase(0, s.size() - limit);
  truncated = true;
}

// How often a watched child is looked at.
constexpr std::chrono::milliseconds kWatchStep{100};

}  // namespace

// How much the process and everything it started have done so far: bytes read and written and
// processor ticks, summed over the tree. Equal readings a while apart mean nothing moved (a
// transfer waiting on a silent peer); a process that is gone adds nothing.
ProcessTreeActivity process_tree_io(pid_t pid, int depth) {
  // Read through plain descriptors: a /proc file of a process that ends while it is read fails
  // with ESRCH, which a stream turns into an exception.
  ProcessTreeActivity total;
  const std::string dir = "/proc/" + std::to_string(pid);
  std::string io;
  (void)read_whole_file(dir + "/io", io);  // a process that is gone adds nothing
  {
    std::istringstream in(io);
    std::string name;
    unsigned long long value = 0;
    while (in >> name >> value)
      if (name == "rchar:" || name == "wchar:") total.bytes += value;
  }
  std::string stat;
  (void)read_whole_file(dir + "/stat", stat);
  // Fields after the command name (which may hold spaces) in ")": utime and stime are the 12th
  // and 13th of them.
  if (auto close = stat.rfind(')'); close != std::string::npos) {
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    for (int i = 1; i <= 13 && fields >> field; ++i)
      if (i >= 12) total.ticks += std::strtoull(field.c_str(), nullptr, 10);
  }
  if (depth > 16) return total;
  std::error_code ec;
  for (std::filesystem::directory_iterator task(dir + "/task", ec), end; !ec && task != end; task.increment(ec)) {
    std::string children;
    (void)read_whole_file(task->path() / "children", children);
    std::istringstream in(children);
    pid_t child = 0;
    while (in >> child) {
      ProcessTreeActivity below = process_tree_io(child, depth + 1);
      total.bytes += below.bytes;
      total.ticks += below.ticks;
    }
  }
  return total;
}

unsigned long long process_tree_activity(pid_t pid, int depth) {
  ProcessTreeActivity a = process_tree_io(pid, depth);
  return a.bytes + a.ticks;
}

std::map<std::string, std::string> environment_map() {
  std::map<std::string, std::string> env;
  for (char** e = environ; e && *e; ++e) {
    std::string_view kv(*e);
    auto eq = kv.find('=');
    if (eq == std::string_view::npos) continue;
    env.emplace(std::string(kv.substr(0, eq)), std::string(kv.substr(eq + 1)));
  }
  return env;
}

std::vector<std::string> environment_entries(const std::map<std::string, std::string>& env) {
  std::vector<std::string> out;
  out.reserve(env.size());
  for (const auto& [k, v] : env) out.push_back(k + "=" + v);
  return out;
}

StartedChild start_child(const ProcessRun& run, const ChildOptions& options) {
  ignore_sigpipe_once();
  StartedChild child;
  if (run.argv.empty()) {
    child.start_errno = EINVAL;
    return child;
  }
  SpawnRequest spawn;
  spawn.argv = run.argv;
  spawn.env = run.env ? *run.env : environment_entries(environment_map());
  if (!run.keeps_service_token) remove_secret_variables(spawn.env);
  spawn.cwd = run.cwd;
  spawn.parent_death_signal = options.parent_death_signal;
  spawn.own_group = options.own_group;

  const bool fed = options.feeds_input && run.input.has_value();
  Pipe in, out, err;
  if ((fed && !in.open()) || !out.open() || !err.open()) {
    child.start_errno = errno;
    return child;
  }
  // Room for the child to run ahead of its reader (a refusal keeps the default).
  if (options.output_pipe_bytes > 0) ::fcntl(out.read.fd, F_SETPIPE_SZ, options.output_pipe_bytes);
  spawn.stdin_fd = fed ? in.read.fd : -1;
  spawn.stdout_fd = out.write.fd;
  spawn.stderr_fd = err.write.fd;
  SpawnResult started = spawn_process(spawn);
  in.read.reset();
  out.write.reset();
  err.write.reset();
  if (!started.ok()) {
    child.start_errno = started.error;
    return child;
  }
  child.pid = started.pid;
  if (run.keeper) run.keeper->add(child.pid);
  child.input = std::move(in.write);
  child.output = std::move(out.read);
  child.errors = std::move(err.read);
  return child;
}

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWatchMs = static_cast<int>(kWatchStep.count());

// Milliseconds to `until`, between 1 and a minute: a poll's time-out.
int ms_until(Clock::time_point until, Clock::time_point now) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count();
  return static_cast<int>(std::clamp<long long>(left, 1, 60'000));
}

// The stall rule is a low-speed rule: over the last `limit`, fewer bytes moved than the limit has
// seconds (less than one a second) and hardly any processor time was used. A remote that trickles
// a byte now and then is as stalled as a silent one.
class StallWatch {
 public:
  StallWatch(std::chrono::milliseconds limit, pid_t pid) : limit_(limit), pid_(pid) {
    readings_.push_back({Clock::now(), process_tree_io(pid)});
  }

  // Takes a reading; true when the child's tree moved too little over the whole last `limit`.
  bool stalled() {
    auto now = Clock::now();
    ProcessTreeActivity seen = process_tree_io(pid_);
    // A process of the tree that ended takes its counts along: the window starts again.
    if (seen.bytes < readings_.back().seen.bytes || seen.ticks < readings_.back().seen.ticks) readings_.clear();
    // Readings a thirty-second of the window apart are enough to place its start.
    if (readings_.empty() || now - readings_.back().at >= std::max<std::chrono::milliseconds>(limit_ / 32, kWatchStep))
      readings_.push_back({now, seen});
    while (readings_.size() > 2 && now - readings_[1].at >= limit_) readings_.pop_front();
    const Reading& first = readings_.front();
    if (now - first.at < limit_) return false;
    const auto seconds = static_cast<unsigned long long>(
        std::max<long long>(1, std::chrono::duration_cast<std::chrono::seconds>(limit_).count()));
    return seen.bytes - first.seen.bytes < seconds && seen.ticks - first.seen.ticks < seconds;
  }

 private:
  struct Reading {
    Clock::time_point at;
    ProcessTreeActivity seen;
  };
  std::chrono::milliseconds limit_;
  pid_t pid_;
  std::deque<Reading> readings_;
};

// A started child of run_process: its input fed and both outputs drained in one loop, whichever
// the child writes first, while its cancellation and progress are watched.
class RunningChild {
 public:
  RunningChild(const ProcessRun& run, StartedChild child, ProcessResult& result)
      : run_(run),
        result_(result),
        pid_(child.pid),
        input_(std::move(child.input)),
        output_(std::move(child.output)),
        errors_(std::move(child.errors)),
        watched_(run.cancelled != nullptr || run.stall_limit.has_value()),
        next_watch_(Clock::now()) {
    if (run.input) {
      ::fcntl(input_.fd, F_SETFL, ::fcntl(input_.fd, F_GETFL) | O_NONBLOCK);
      if (run.input->empty()) input_.reset();
    }
    if (run.stall_limit) stall_.emplace(*run.stall_limit, pid_);
  }

  // Moves the input and outputs and watches the child until it is waited for (true) or `until`
  // passes first (false). A child ended early is waited for whatever `until` says.
  bool pump(std::optional<Clock::time_point> until) {
    while (output_.fd >= 0 || errors_.fd >= 0 || input_.fd >= 0) {
      int timeout_ms = -1;
      if (watched_ && !ended_early_) {
        auto now = Clock::now();
        if (now >= next_watch_) {
          check_watch();
          next_watch_ = now + kWatchStep;
        }
        timeout_ms = kWatchMs;
      }
      if (until && !ended_early_) {
        auto now = Clock::now();
        if (now >= *until) return false;
        int left = ms_until(*until, now);
        timeout_ms = timeout_ms < 0 ? left : std::min(timeout_ms, left);
      }
      if (!poll_once(timeout_ms)) break;
    }
    return wait_for_end(until);
  }

  // Input nobody reads any more.
  void close_input() { input_.reset(); }
  int status() const { return status_; }

 private:
  // One poll of the open pipes and what it found moved; false when nothing is left to poll or
  // polling failed.
  bool poll_once(int timeout_ms) {
    pollfd fds[3];
    int n = 0;
    if (output_.fd >= 0) fds[n++] = {output_.fd, POLLIN, 0};
    if (errors_.fd >= 0) fds[n++] = {errors_.fd, POLLIN, 0};
    if (input_.fd >= 0) fds[n++] = {input_.fd, POLLOUT, 0};
    if (n == 0) return false;
    int ready = ::poll(fds, static_cast<nfds_t>(n), timeout_ms);
    if (ready == 0) return true;
    if (ready < 0) return errno == EINTR;
    for (int i = 0; i < n; ++i) {
      if (!fds[i].revents) continue;
      if (fds[i].fd == input_.fd) {
        feed_input();
        continue;
      }
      drain(fds[i].fd == output_.fd ? output_ : errors_);
    }
    return true;
  }

  void feed_input() {
    ssize_t w = ::write(input_.fd, run_.input->data() + written_, run_.input->size() - written_);
    if (w > 0) written_ += static_cast<std::size_t>(w);
    else if (w < 0 && errno != EAGAIN && errno != EINTR) result_.input_errno = errno;
    if (result_.input_errno || written_ == run_.input->size()) input_.reset();
  }

  void drain(UniqueFd& src) {
    ssize_t k = ::read(src.fd, buf_.data(), buf_.size());
    if (k < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (k <= 0) {
      src.reset();
      return;
    }
    const bool is_out = &src == &output_;
    if (is_out && run_.on_output) {
      run_.on_output(std::string_view(buf_.data(), static_cast<std::size_t>(k)));
      return;
    }
    std::string& dst = is_out ? result_.out : result_.err;
    dst.append(buf_.data(), static_cast<std::size_t>(k));
    keep_tail(dst, run_.output_limit, false, is_out ? result_.out_truncated : result_.err_truncated);
  }

  // The outputs closed, but a child under a limit may still run (it closed them itself); a
  // watched one may too, and is still ended when cancelled or stalled.
  bool wait_for_end(std::optional<Clock::time_point> until) {
    while (!waited_ && !ended_early_ && (watched_ || until)) {
      pid_t w = ::waitpid(pid_, &status_, WNOHANG);
      if (w == pid_ || (w < 0 && errno != EINTR)) {
        waited_ = true;
        break;
      }
      if (watched_ && check_watch()) break;
      auto now = Clock::now();
      if (until && now >= *until) return false;
      int pause = watched_ ? kWatchMs : 10;
      ::poll(nullptr, 0, until ? std::min(pause, ms_until(*until, now)) : pause);
    }
    while (!waited_ && ::waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {}
    waited_ = true;
    return true;
  }

  // Looks at the cancellation and the progress; true once the child was ended for either.
  bool check_watch() {
    if (ended_early_) return true;
    if (run_.cancelled && run_.cancelled()) {
      end_group(result_.cancelled);
      return true;
    }
    if (stall_ && stall_->stalled()) {
      end_group(result_.stalled);
      return true;
    }
    return false;
  }

  // A cancelled or stalled child is ended at once, with all it started: nothing waits for it.
  void end_group(bool& why) {
    ::kill(-pid_, SIGKILL);
    why = true;
    ended_early_ = true;
    input_.reset();
  }

  const ProcessRun& run_;
  ProcessResult& result_;
  const pid_t pid_;
  UniqueFd input_, output_, errors_;
  const bool watched_;
  Clock::time_point next_watch_;
  std::optional<StallWatch> stall_;
  std::size_t written_ = 0;
  std::string buf_ = std::string(1 << 16, '\0');
  int status_ = 0;
  bool waited_ = false;  // reaped, or waiting failed: nothing more to wait for
  bool ended_early_ = false;
};

}  // namespace

ProcessResult run_process(const ProcessRun& run) {
  ProcessResult result;
  ChildOptions options;
  options.feeds_input = true;
  // A group of its own, so that stopping it reaches whatever it started too.
  options.own_group =
      run.time_limit.has_value() || run.keeper != nullptr || run.cancelled != nullptr || run.stall_limit.has_value();
  StartedChild child = start_child(run, options);
  if (child.pid < 0) {
    result.start_errno = child.start_errno;
    return result;
  }
  const pid_t pid = child.pid;
  result.started = true;
  RunningChild running(run, std::move(child), result);
  std::optional<Clock::time_point> limit;
  if (run.time_limit) limit = Clock::now() + *run.time_limit;
  if (!running.pump(limit)) {
    // Past the limit: the group gets the grace to end, and is killed after it.
    result.timed_out = true;
    stop_groups({pid}, kStopGrace, [&](Clock::time_point grace_end) {
      running.close_input();
      return running.pump(grace_end) ? std::vector<pid_t>{} : std::vector<pid_t>{pid};
    });
    running.pump(std::nullopt);
  }
  keep_tail(result.out, run.output_limit, true, result.out_truncated);
  keep_tail(result.err, run.output_limit, true, result.err_truncated);
  if (run.keeper) run.keeper->remove(pid);
  const int status = running.status();
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  else if (WIFSIGNALED(status)) result.term_signal = WTERMSIG(status);
  return result;
}

}  // namespace ostrel
