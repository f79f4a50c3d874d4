/*
 * Runs a program to its end and returns its output, its errors and its raw wait status. Both
 * streams go through pipes that the parent drains together with poll, and the child is reaped only
 * after both have closed. A failure to create the pipes or to spawn is reported in start_error
 * with `started` left as it was.
 */
#include "child.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>

extern char** environ;

namespace ostrel::diff_engine {

namespace {

// Owns one descriptor, with -1 for none. Copying is disabled because two owners would close the
// same number twice.
struct Fd {
  int fd = -1;
  Fd() = default;
  explicit Fd(int f) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  void reset() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

struct Pipe {
  Fd read, write;
  bool open() {
    int p[2];
    // Close-on-exec keeps these ends out of other programs started meanwhile, which would hold the
    // pipe open. The dup2 copies on 1 and 2 lack the flag, so the child keeps those.
    if (::pipe2(p, O_CLOEXEC) != 0) return false;
    read.fd = p[0];
    write.fd = p[1];
    return true;
  }
};

struct FileActions {
  posix_spawn_file_actions_t actions;
  FileActions() { posix_spawn_file_actions_init(&actions); }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions); }
};

}  // namespace

// `argv` must hold at least the program name, since args[0] is what gets spawned.
ChildResult run_child(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env) {
  ChildResult result;
  Pipe out, err;
  if (!out.open() || !err.open()) {
    result.start_error = std::strerror(errno);
    return result;
  }
  FileActions fa;
  posix_spawn_file_actions_addopen(&fa.actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&fa.actions, out.write.fd, 1);
  posix_spawn_file_actions_adddup2(&fa.actions, err.write.fd, 2);

  // Environment: inherited, with the extra entries replacing same-named ones.
  std::map<std::string, std::string> env;
  for (char** e = environ; e && *e; ++e) {
    const std::string kv(*e);
    env[kv.substr(0, kv.find('='))] = kv;
  }
  for (const std::string& kv : extra_env) env[kv.substr(0, kv.find('='))] = kv;
  std::vector<char*> envp;
  for (auto& [k, kv] : env) envp.push_back(kv.data());
  envp.push_back(nullptr);

  std::vector<char*> args;
  std::vector<std::string> copy = argv;
  for (std::string& a : copy) args.push_back(a.data());
  args.push_back(nullptr);

  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, args[0], &fa.actions, nullptr, args.data(), envp.data());
  // The parent must drop its write ends, or the reads below would never see the end of the
  // streams.
  out.write.reset();
  err.write.reset();
  if (rc != 0) {
    result.start_error = std::strerror(rc);
    return result;
  }
  result.started = true;

  // Reading one stream to its end first could block for good once the child fills the other pipe.
  pollfd fds[2] = {{out.read.fd, POLLIN, 0}, {err.read.fd, POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open_count = 2;
  char buf[65536];
  while (open_count > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        // poll skips negative descriptors, so this retires the entry; the Pipe still owns the real
        // descriptor and closes it on return.
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.status = status;
  return result;
}

// Expects the raw wait status: on Linux 256 gives "exit status: 1" and 9 gives "signal: 9".
std::string describe_status(int status) {
  if (WIFEXITED(status)) return "exit status: " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "signal: " + std::to_string(WTERMSIG(status));
  return "status " + std::to_string(status);
}

}  // namespace ostrel::diff_engine
