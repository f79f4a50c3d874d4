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

ProcessResult run_process(const ProcessRun& run) {
  ignore_sigpipe_once();
  ProcessResult result;
  if (run.argv.empty()) {
    result.start_errno = EINVAL;
    return result;
  }
  SpawnRequest spawn;
  spawn.argv = run.argv;
  spawn.env = run.env ? *run.env : environment_entries(environment_map());
  if (!run.keeps_service_token) remove_secret_variables(spawn.env);
  spawn.cwd = run.cwd;

  Pipe in, out, err;
  if ((run.input && !in.open()) || !out.open() || !err.open()) {
    result.start_errno = errno;
    return result;
  }
  spawn.stdin_fd = run.input ? in.read.fd : -1;
  spawn.stdout_fd = out.write.fd;
  spawn.stderr_fd = err.write.fd;
  // A group of its own, so that stopping it reaches whatever it started too.
  spawn.own_group =
      run.time_limit.has_value() || run.keeper != nullptr || run.cancelled != nullptr || run.stall_limit.has_value();
  SpawnResult started = spawn_process(spawn);
  in.read.reset();
  out.write.reset();
  err.write.reset();
  if (!started.ok()) {
    result.start_errno = started.error;
    return result;
  }
  const pid_t pid = started.pid;
  if (run.keeper) run.keeper->add(pid);
  result.started = true;

  // Feed the input and drain both outputs in one loop, whichever the child writes first.
  std::size_t written = 0;
  if (run.input) {
    ::fcntl(in.write.fd, F_SETFL, ::fcntl(in.write.fd, F_GETFL) | O_NONBLOCK);
    if (run.input->empty()) in.write.reset();
  }
  using Clock = std::chrono::steady_clock;
  // A cancelled or stalled child is ended at once, with all it started: nothing waits for it.
  bool ended_early = false;
  auto end_group = [&](bool& why) {
    ::kill(-pid, SIGKILL);
    why = true;
    ended_early = true;
    in.write.reset();
  };
  // The stall rule is a low-speed rule: over the last `stall_limit`, fewer bytes moved than the
  // limit has seconds (less than one a second) and hardly any processor time was used. A remote
  // that trickles a byte now and then is as stalled as a silent one.
  struct Reading {
    Clock::time_point at;
    ProcessTreeActivity seen;
  };
  std::deque<Reading> readings;
  if (run.stall_limit) readings.push_back({Clock::now(), process_tree_io(pid)});
  // Looks at the cancellation and the progress; true once the child was ended for either.
  auto check_watch = [&] {
    if (ended_early) return true;
    if (run.cancelled && run.cancelled()) {
      end_group(result.cancelled);
      return true;
    }
    if (run.stall_limit) {
      auto now = Clock::now();
      ProcessTreeActivity seen = process_tree_io(pid);
      // A process of the tree that ended takes its counts along: the window starts again.
      if (seen.bytes < readings.back().seen.bytes || seen.ticks < readings.back().seen.ticks) readings.clear();
      // Readings a thirty-second of the window apart are enough to place its start.
      if (readings.empty() ||
          now - readings.back().at >= std::max<std::chrono::milliseconds>(*run.stall_limit / 32, kWatchStep))
        readings.push_back({now, seen});
      while (readings.size() > 2 && now - readings[1].at >= *run.stall_limit) readings.pop_front();
      const Reading& first = readings.front();
      if (now - first.at >= *run.stall_limit) {
        const auto seconds = static_cast<unsigned long long>(
            std::max<long long>(1, std::chrono::duration_cast<std::chrono::seconds>(*run.stall_limit).count()));
        if (seen.bytes - first.seen.bytes < seconds && seen.ticks - first.seen.ticks < seconds) {
          end_group(result.stalled);
          return true;
        }
      }
    }
    return false;
  };
  const bool watched = run.cancelled != nullptr || run.stall_limit.has_value();
  constexpr int kWatchMs = static_cast<int>(kWatchStep.count());
  auto next_watch = Clock::now();
  std::string buf(1 << 16, '\0');
  int status = 0;
  bool waited = false;  // reaped, or waiting failed: nothing more to wait for
  // Moves the input and outputs and watches the child until it is waited for (true) or `until`
  // passes first (false). A child ended early is waited for whatever `until` says.
  auto pump = [&](std::optional<Clock::time_point> until) {
    auto ms_until = [&](Clock::time_point now) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*until - now).count();
      return static_cast<int>(std::clamp<long long>(left, 1, 60'000));
    };
    while (out.read.fd >= 0 || err.read.fd >= 0 || in.write.fd >= 0) {
      int timeout_ms = -1;
      if (watched && !ended_early) {
        auto now = Clock::now();
        if (now >= next_watch) {
          check_watch();
          next_watch = now + std::chrono::milliseconds(kWatchMs);
        }
        timeout_ms = kWatchMs;
      }
      if (until && !ended_early) {
        auto now = Clock::now();
        if (now >= *until) return false;
        int left = ms_until(now);
        timeout_ms = timeout_ms < 0 ? left : std::min(timeout_ms, left);
      }
      pollfd fds[3];
      int n = 0;
      if (out.read.fd >= 0) fds[n++] = {out.read.fd, POLLIN, 0};
      if (err.read.fd >= 0) fds[n++] = {err.read.fd, POLLIN, 0};
      if (in.write.fd >= 0) fds[n++] = {in.write.fd, POLLOUT, 0};
      if (n == 0) break;
      int ready = ::poll(fds, static_cast<nfds_t>(n), timeout_ms);
      if (ready == 0) continue;
      if (ready < 0) {
        if (errno == EINTR) continue;
        break;
      }
      for (int i = 0; i < n; ++i) {
        if (!fds[i].revents) continue;
        if (fds[i].fd == in.write.fd) {
          ssize_t w = ::write(in.write.fd, run.input->data() + written, run.input->size() - written);
          if (w > 0) written += static_cast<std::size_t>(w);
          else if (w < 0 && errno != EAGAIN && errno != EINTR) result.input_errno = errno;
          if (result.input_errno || written == run.input->size()) in.write.reset();
          continue;
        }
        UniqueFd& src = fds[i].fd == out.read.fd ? out.read : err.read;
        ssize_t k = ::read(src.fd, buf.data(), buf.size());
        if (k < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (k <= 0) {
          src.reset();
          continue;
        }
        bool is_out = &src == &out.read;
        if (is_out && run.on_output) {
          run.on_output(std::string_view(buf.data(), static_cast<std::size_t>(k)));
          continue;
        }
        std::string& dst = is_out ? result.out : result.err;
        dst.append(buf.data(), static_cast<std::size_t>(k));
        keep_tail(dst, run.output_limit, false, is_out ? result.out_truncated : result.err_truncated);
      }
    }
    // The outputs closed, but a child under a limit may still run (it closed them itself); a
    // watched one may too, and is still ended when cancelled or stalled.
    while (!waited && !ended_early && (watched || until)) {
      pid_t w = ::waitpid(pid, &status, WNOHANG);
      if (w == pid || (w < 0 && errno != EINTR)) {
        waited = true;
        break;
      }
      if (watched && check_watch()) break;
      auto now = Clock::now();
      if (until && now >= *until) return false;
      int pause = watched ? kWatchMs : 10;
      ::poll(nullptr, 0, until ? std::min(pause, ms_until(now)) : pause);
    }
    while (!waited && ::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    waited = true;
    return true;
  };
  std::optional<Clock::time_point> limit;
  if (run.time_limit) limit = Clock::now() + *run.time_limit;
  if (!pump(limit)) {
    // Past the limit: the group gets the grace to end, and is killed after it.
    result.timed_out = true;
    stop_groups({pid}, kStopGrace, [&](Clock::time_point grace_end) {
      in.write.reset();  // input nobody reads any more
      return pump(grace_end) ? std::vector<pid_t>{} : std::vector<pid_t>{pid};
    });
    pump(std::nullopt);
  }
  keep_tail(result.out, run.output_limit, true, result.out_truncated);
  keep_tail(result.err, run.output_limit, true, result.err_truncated);
  if (run.keeper) run.keeper->remove(pid);
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  else if (WIFSIGNALED(status)) result.term_signal = WTERMSIG(status);
  return result;
}

}  // namespace ostrel
