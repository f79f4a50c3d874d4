// Stopping process groups with grace, with real children: one that ends on SIGTERM, one whose
// whole group ignores it.
#include "ostrel/common/group_stop.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <thread>

#include "ostrel/common/spawn.h"
#include "ostrel/common/testing/wait.h"
#include "ostrel/common/unique_fd.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Starts `script` in a group of its own and returns once it said it is ready (its traps are set).
pid_t start_group(const std::string& script) {
  int p[2];
  EXPECT_EQ(::pipe2(p, O_CLOEXEC), 0);
  ostrel::UniqueFd read_end(p[0]), write_end(p[1]);
  ostrel::SpawnRequest req;
  req.argv = {"/bin/sh", "-c", script};
  req.env = {"PATH=/usr/bin:/bin"};
  req.stdout_fd = write_end.fd;
  req.own_group = true;
  auto r = ostrel::spawn_process(req);
  EXPECT_TRUE(r.ok()) << r.error;
  write_end.reset();
  char c = 0;
  EXPECT_EQ(::read(read_end.fd, &c, 1), 1);
  return r.pid;
}

TEST(GroupStop, KillsOnlyTheGroupsStillRunningAfterTheGrace) {
  struct Case {
    const char* name;
    std::string script;
    int ended_by;
    bool killed;
  };
  const std::vector<Case> cases{
      {"ends on SIGTERM", "echo ready; exec sleep 60", SIGTERM, false},
      // The ignored disposition passes to the sleeps it starts: the whole group ignores it.
      {"ignores SIGTERM", "trap '' TERM; echo ready; while :; do sleep 0.05; done", SIGKILL, true},
  };
  std::vector<pid_t> groups;
  for (const auto& c : cases) groups.push_back(start_group(c.script));

  std::map<pid_t, int> statuses;
  Clock::time_point given{};
  const auto before = Clock::now();
  auto killed = ostrel::stop_groups(groups, 300ms, [&](Clock::time_point deadline) {
    given = deadline;
    std::vector<pid_t> left;
    for (pid_t g : groups) {
      int status = 0;
      while (Clock::now() < deadline && !statuses.contains(g)) {
        if (::waitpid(g, &status, WNOHANG) == g) statuses[g] = status;
        else std::this_thread::sleep_for(10ms);
      }
      if (!statuses.contains(g)) left.push_back(g);
    }
    return left;
  });
  EXPECT_GE(given - before, 300ms);
  for (pid_t g : groups) {
    int status = 0;
    if (ostrel::testing::wait_until([&] { return statuses.contains(g) || ::waitpid(g, &status, WNOHANG) == g; }, 20s)) {
      if (!statuses.contains(g)) statuses[g] = status;
    } else {
      ::kill(-g, SIGKILL);  // left running: the failure below says so, and nothing is left behind
      ::waitpid(g, &status, 0);
    }
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    ASSERT_TRUE(statuses.contains(groups[i])) << c.name;
    int status = statuses[groups[i]];
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.ended_by) << c.name << " status " << status;
    EXPECT_EQ(std::find(killed.begin(), killed.end(), groups[i]) != killed.end(), c.killed) << c.name;
    // Nothing of the group is left behind (what the leader started is reaped by someone else).
    EXPECT_TRUE(ostrel::testing::wait_until([&] { return ::kill(-groups[i], 0) != 0; }, 20s)) << c.name;
  }
}

}  // namespace
