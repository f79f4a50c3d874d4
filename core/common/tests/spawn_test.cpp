// The one spawner: descriptors, signals, groups, the end with the parent thread, detached starts.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "ostrel/common/spawn.h"
#include "ostrel/common/testing/wait.h"

namespace {

using ostrel::spawn_process;
using ostrel::SpawnRequest;
using namespace std::chrono_literals;

const std::vector<std::string> kEnv{"PATH=/usr/bin:/bin"};

SpawnRequest request(std::vector<std::string> argv) {
  SpawnRequest r;
  r.argv = std::move(argv);
  r.env = kEnv;
  return r;
}

int wait_status(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
  return status;
}

template <typename F>
bool wait_until(F done, std::chrono::seconds limit = 20s) {
  return ::ostrel::testing::wait_until(done, limit, 10ms);
}

// Standard output of a child into a string.
std::string run_for_output(SpawnRequest req) {
  int p[2];
  EXPECT_EQ(::pipe2(p, O_CLOEXEC), 0);
  req.stdout_fd = p[1];
  auto r = spawn_process(req);
  ::close(p[1]);
  EXPECT_TRUE(r.ok()) << r.error;
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(p[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  ::close(p[0]);
  if (r.ok()) wait_status(r.pid);
  return out;
}

TEST(Spawn, TheChildKeepsOnlyItsStandardStreams) {
  int held[2];
  ASSERT_EQ(::pipe(held), 0);  // deliberately inheritable
  auto out = run_for_output(request({"sh", "-c", "ls /proc/$$/fd; true"}));
  EXPECT_EQ(out, "0\n1\n2\n");
  ::close(held[0]);
  ::close(held[1]);
}

TEST(Spawn, EnvironmentWorkingDirectoryAndSignalsAreTheChildsOwn) {
  auto req = request({"sh", "-c", "pwd; echo \"$ONLY\" \"${HOME:-none}\"; grep -E '^Sig(Blk|Ign)' /proc/self/status"});
  req.env.push_back("ONLY=1");
  req.cwd = "/tmp";
  // Our blocked and ignored signals are not the child's.
  sigset_t block, old;
  sigemptyset(&block);
  sigaddset(&block, SIGTERM);
  ::pthread_sigmask(SIG_BLOCK, &block, &old);
  auto old_pipe = ::signal(SIGPIPE, SIG_IGN);
  auto out = run_for_output(req);
  ::signal(SIGPIPE, old_pipe);
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
  EXPECT_EQ(out, "/tmp\n1 none\nSigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n");
}

TEST(Spawn, StartFailuresAreReportedNotRun) {
  struct Case {
    const char* name;
    std::vector<std::string> argv;
    std::string cwd;
    int error;
  } cases[] = {
      {"missing program", {"/nonexistent/program"}, "", ENOENT},
      {"missing on the search path", {"ostrel-no-such-program"}, "", ENOENT},
      {"a folder", {"/tmp"}, "", EACCES},
      {"missing working directory", {"true"}, "/nonexistent/folder", ENOENT},
      {"no program", {}, "", EINVAL},
  };
  for (const auto& c : cases) {
    auto req = request(c.argv);
    req.cwd = c.cwd;
    auto r = spawn_process(req);
    EXPECT_EQ(r.error, c.error) << c.name;
    EXPECT_EQ(r.pid, -1) << c.name;
  }
}

TEST(Spawn, ChildEndsWithTheThreadThatStartedIt) {
  for (bool group : {false, true}) {
    pid_t pid = -1;
    std::thread starter([&] {
      auto req = request({"sleep", "60"});
      req.own_group = group;
      pid = spawn_process(req).pid;
    });
    starter.join();
    ASSERT_GT(pid, 0);
    if (group) EXPECT_EQ(::getpgid(pid), pid);
    else EXPECT_EQ(::getpgid(pid), ::getpgid(0));
    int status = wait_status(pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
  }
  // Without the signal, the child runs on.
  pid_t pid = -1;
  std::thread starter([&] {
    auto req = request({"sleep", "60"});
    req.parent_death_signal = 0;
    pid = spawn_process(req).pid;
  });
  starter.join();
  ASSERT_GT(pid, 0);
  std::this_thread::sleep_for(100ms);  // room for a wrong signal to arrive; the check below is exact
  EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), 0);
  ::kill(pid, SIGKILL);
  wait_status(pid);
}

// This process's children, ended ones not yet reaped included. Read from /proc rather than asked
// of waitpid: a sanitizer runtime keeps a child of its own (its symbolizer) that is none of ours.
std::set<pid_t> our_children() {
  std::set<pid_t> out;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(entry.path() / "stat");
    std::string line;
    if (!std::getline(in, line) || line.rfind(')') == std::string::npos) continue;
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string state;
    pid_t ppid = -1;
    fields >> state >> ppid;
    if (ppid == ::getpid()) out.insert(std::stoi(name));
  }
  return out;
}

TEST(Spawn, DetachedChildIsNeverOurs) {
  const std::set<pid_t> before = our_children();
  auto dir = std::filesystem::temp_directory_path() / ("ostrel-spawn-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto file = dir / "stat";
  auto req = request({"sh", "-c", "cat /proc/$$/stat > stat.tmp; mv stat.tmp stat"});
  req.cwd = dir;
  req.detached = true;
  auto r = spawn_process(req);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.pid, 0);
  ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(file); }));
  std::ifstream in(file);
  std::string line((std::istreambuf_iterator<char>(in)), {});
  // pid (comm) state ppid pgrp session
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string state;
  pid_t ppid, pgrp, session;
  fields >> state >> ppid >> pgrp >> session;
  EXPECT_NE(ppid, ::getpid());
  EXPECT_NE(session, ::getsid(0));    // a session of its own, not ours
  EXPECT_EQ(our_children(), before);  // and we have no child left to reap
  std::filesystem::remove_all(dir);
}

}  // namespace
