#include "ostrel/common/child_keeper.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>
#include <thread>

#include "ostrel/common/group_stop.h"
#include "ostrel/common/process.h"
#include "ostrel/common/spawn.h"

namespace ostrel {

Result<std::unique_ptr<ChildGroupKeeper>> ChildGroupKeeper::start(std::vector<std::string> argv) {
  int sv[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0)
    return Error{ErrorCode::kInternal, std::strerror(errno)};
  ::shutdown(sv[0], SHUT_RD);
  SpawnRequest req;
  req.argv = std::move(argv);
  req.env = environment_entries(environment_map());
  std::erase_if(req.env, [](std::string_view e) {
    return e.starts_with(kServiceTokenVariable) &&
           e.substr(std::string_view(kServiceTokenVariable).size()).starts_with('=');
  });
  req.stdin_fd = sv[1];
  req.stderr_fd = STDERR_FILENO;
  // It must outlive us to do its work, and a signal to our group is not meant for it.
  req.parent_death_signal = 0;
  req.own_group = true;
  SpawnResult r = spawn_process(req);
  ::close(sv[1]);
  if (!r.ok()) {
    ::close(sv[0]);
    return Error{ErrorCode::kInternal, std::strerror(r.error)};
  }
  return std::unique_ptr<ChildGroupKeeper>(new ChildGroupKeeper(sv[0], r.pid));
}

ChildGroupKeeper::~ChildGroupKeeper() {
  fd_.reset();  // end of file tells the keeper to end the groups it still lists
  int status;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {}
}

void ChildGroupKeeper::send(char sign, pid_t group) {
  // One short line per write: whole lines even when several threads report at once.
  std::string line = sign + std::to_string(group) + "\n";
  (void)::send(fd_.fd, line.data(), line.size(), MSG_NOSIGNAL);
}

void ChildGroupKeeper::add(pid_t group) { send('+', group); }
void ChildGroupKeeper::remove(pid_t group) { send('-', group); }

int run_child_keeper(int in_fd, std::chrono::milliseconds grace) {
  for (int s : {SIGTERM, SIGINT, SIGHUP}) ::signal(s, SIG_IGN);
  std::set<pid_t> groups;
  std::string pending;
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(in_fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    pending.append(buf, static_cast<std::size_t>(n));
    std::size_t start = 0, nl;
    while ((nl = pending.find('\n', start)) != std::string::npos) {
      std::string line = pending.substr(start, nl - start);
      start = nl + 1;
      if (line.size() < 2) continue;
      pid_t g = static_cast<pid_t>(std::strtol(line.c_str() + 1, nullptr, 10));
      if (g <= 1) continue;
      if (line[0] == '+') groups.insert(g);
      else if (line[0] == '-') groups.erase(g);
    }
    pending.erase(0, start);
  }
  // The groups are not our children: a group is gone once no process is left in it.
  auto gone = [](pid_t g) { return ::kill(-g, 0) != 0 && errno == ESRCH; };
  stop_groups({groups.begin(), groups.end()}, grace, [&](std::chrono::steady_clock::time_point deadline) {
    while (!groups.empty() && std::chrono::steady_clock::now() < deadline) {
      std::erase_if(groups, gone);
      if (!groups.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::vector<pid_t>(groups.begin(), groups.end());
  });
  return 0;
}

}  // namespace ostrel
