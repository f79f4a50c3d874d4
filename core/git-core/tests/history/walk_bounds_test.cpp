// What resting history walks may hold: each bound (idle time, count per repository and in all,
// total size) lets the oldest walks go, and their `git log` processes end with them, also while
// no page is asked for.
#include <gtest/gtest.h>

#include <thread>

#include "history/walks.h"
#include "ostrel/git/runner.h"
#include "tests/support/fixture.h"

namespace ostrel::git_core::history {
namespace {

using testing::git;
using testing::TempDir;
namespace fs = std::filesystem;

const auto kWalkBoundsEnv = testing::GitEnvironment().own_home().add();

struct WalkRepo {
  TempDir dir;
  fs::path repo;
  WalkRepo() {
    repo = dir.path / "r";
    testing::init_repo(repo);
    for (int i = 0; i < 3; ++i) testing::commit_file(repo, "f.txt", std::to_string(i) + "\n", "c" + std::to_string(i));
  }
  // A listing's `git log`, part read, and its process id.
  std::pair<HistoryWalk, pid_t> walk() {
    git::GitRun run;
    run.args = {"log", "--format=%H", "--date-order", "HEAD"};
    run.cwd = repo;
    run.read_only = true;
    std::string why;
    HistoryWalk w;
    w.git = git::start_git_stream(run, &why);
    EXPECT_TRUE(w.git) << why;
    std::string first;
    w.git->read(first);
    pid_t pid = w.git->pid();
    return {std::move(w), pid};
  }
};

bool process_gone(pid_t pid) { return !fs::exists("/proc/" + std::to_string(pid)); }

TEST(WalkBounds, EachBoundLetsTheOldestWalksGoWithTheirProcesses) {
  WalkRepo r;
  using Bounds = HistoryWalks::Bounds;
  struct Case {
    const char* what;
    Bounds bounds;
    std::vector<std::string> repos;  // one walk rests per entry, in order
    std::vector<bool> kept;          // which of them still rest afterwards
  };
  const std::vector<Case> cases = {
      {"count", {2, 4, std::size_t{1} << 40, std::chrono::hours(1)}, {"a", "b", "c"}, {false, true, true}},
      {"per repository",
       {8, 2, std::size_t{1} << 40, std::chrono::hours(1)},
       {"a", "a", "b", "a"},
       {false, true, true, true}},
      {"total size", {8, 4, 1, std::chrono::hours(1)}, {"a", "b", "c"}, {false, false, true}},
  };
  for (const Case& c : cases) {
    HistoryWalks walks(c.bounds);
    std::vector<pid_t> pids;
    for (std::size_t i = 0; i < c.repos.size(); ++i) {
      auto [walk, pid] = r.walk();
      pids.push_back(pid);
      walks.rest(c.repos[i] + '\0' + "walk:" + std::to_string(i), std::move(walk));
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < pids.size(); ++i) {
      EXPECT_EQ(!process_gone(pids[i]), c.kept[i]) << c.what << " walk " << i;
      EXPECT_EQ(walks.take(c.repos[i] + '\0' + "walk:" + std::to_string(i)).has_value(), c.kept[i])
          << c.what << " walk " << i;
      kept += c.kept[i];
    }
    EXPECT_EQ(walks.size(), 0u) << c.what;
    EXPECT_GT(kept, 0u);
  }
}

// An idle walk goes by itself: no page, no other call comes to let it go.
TEST(WalkBounds, AnIdleWalkGoesWithoutAnotherCall) {
  WalkRepo r;
  HistoryWalks walks({8, 4, std::size_t{1} << 40, std::chrono::milliseconds(200)});
  auto [walk, pid] = r.walk();
  walks.rest(std::string("a") + '\0' + "walk:1", std::move(walk));
  EXPECT_GT(walks.held_bytes(), 0u);
  for (int i = 0; i < 100 && walks.size() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(walks.size(), 0u);
  EXPECT_EQ(walks.held_bytes(), 0u);
  EXPECT_TRUE(process_gone(pid));
}

}  // namespace
}  // namespace ostrel::git_core::history
