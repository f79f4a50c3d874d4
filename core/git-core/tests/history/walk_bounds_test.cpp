// What kept history walks may hold: each bound (idle time, count, total size) lets the least
// recently used walks go, also while no page is asked for; a walk let go while git still reads
// ends git with it, and a kept walk holds no git once its order is read.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "history/walks.h"
#include "ostrel/common/atomic_file.h"
#include "ostrel/git/runner.h"
#include "tests/support/fixture.h"

namespace ostrel::git_core::history {
namespace {

using testing::git;
using testing::TempDir;
namespace fs = std::filesystem;

const auto kWalkBoundsEnv = testing::GitEnvironment().own_home().add();

bool process_gone(pid_t pid) {
  // A child that ended but is not reaped yet shows as a zombie.
  std::string stat;
  if (ostrel::read_whole_file("/proc/" + std::to_string(pid) + "/stat", stat) != 0) return true;
  std::size_t paren = stat.rfind(')');
  return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] == 'Z';
}

struct WalkRepo {
  TempDir dir;
  fs::path repo;
  WalkRepo() {
    repo = dir.path / "r";
    testing::init_repo(repo);
    for (int i = 0; i < 3; ++i) testing::commit_file(repo, "f.txt", std::to_string(i) + "\n", "c" + std::to_string(i));
  }
  // git reading the order of HEAD's listing.
  std::unique_ptr<StreamedProcess> order_git() const {
    git::GitRun run;
    run.args = {"rev-list", "--timestamp", "--date-order", "HEAD"};
    run.cwd = repo;
    run.read_only = true;
    std::string why;
    auto process = git::start_git_stream(run, &why);
    EXPECT_TRUE(process) << why;
    return process;
  }
  // A listing's order as a page starts it, and git's process id.
  std::pair<std::shared_ptr<HistoryWalk>, pid_t> walk() {
    auto process = order_git();
    pid_t pid = process->pid();
    return {HistoryWalk::start(std::move(process), "snap", "r"), pid};
  }
};

TEST(WalkBounds, EachBoundLetsTheLeastRecentlyUsedWalksGo) {
  WalkRepo r;
  using Bounds = HistoryWalks::Bounds;
  struct Case {
    const char* what;
    Bounds bounds;
    int walks;               // kept in order, under keys "0", "1", ...
    int used = -1;           // one asked for again after all were kept
    std::vector<bool> kept;  // which of them are still kept afterwards
  };
  const std::vector<Case> cases = {
      {"count", {2, std::size_t{1} << 40, std::chrono::hours(1)}, 3, -1, {false, true, true}},
      {"count, the older used again", {2, std::size_t{1} << 40, std::chrono::hours(1)}, 2, 0, {true, false}},
      {"total size", {8, 1, std::chrono::hours(1)}, 3, -1, {false, false, true}},
  };
  for (const Case& c : cases) {
    HistoryWalks walks(c.bounds);
    for (int i = 0; i < c.walks; ++i) {
      auto [walk, pid] = r.walk();
      // The order is read whole before the next is kept, so the size bound sees it.
      ASSERT_TRUE(HistoryWalk::whole(walk).ok());
      walks.keep(std::to_string(i), std::move(walk));
      if (i == c.walks - 1 && c.used >= 0) {
        ASSERT_TRUE(walks.find(std::to_string(c.used), "snap")) << c.what;
        auto [extra, extra_pid] = r.walk();
        ASSERT_TRUE(HistoryWalk::whole(extra).ok());
        walks.keep("extra", std::move(extra));
      }
    }
    for (int i = 0; i < c.walks; ++i)
      EXPECT_EQ(walks.find(std::to_string(i), "snap") != nullptr, c.kept[i]) << c.what << " walk " << i;
  }
}

TEST(WalkBounds, AWalkIsFoundOnlyAtItsSnapshotAndItsOrderHoldsNoGit) {
  WalkRepo r;
  HistoryWalks walks;
  auto [walk, pid] = r.walk();
  auto whole = HistoryWalk::whole(walk);
  ASSERT_TRUE(whole.ok()) << whole.error().message;
  EXPECT_EQ((*whole)->size(), 3u);
  EXPECT_EQ((*whole)->id(0), testing::trimmed(git(r.repo, {"rev-parse", "HEAD"})));
  // git ended once the order was read: nothing rests between pages.
  EXPECT_TRUE(process_gone(pid));
  walks.keep("k", std::move(walk));
  EXPECT_TRUE(walks.find("k", "snap"));
  EXPECT_FALSE(walks.find("k", "other"));
  EXPECT_FALSE(walks.find("other", "snap"));
  EXPECT_GT(walks.held_bytes(), 0u);
}

// A walk let go while git is still deep in its walk ends git rather than waiting for it.
TEST(WalkBounds, AWalkLetGoWhileGitReadsEndsGit) {
  int start_errno = 0;
  ProcessRun run;
  run.argv = {"sleep", "600"};
  auto process = StreamedProcess::start(run, &start_errno);
  ASSERT_TRUE(process) << start_errno;
  pid_t pid = process->pid();
  auto walk = HistoryWalk::start(std::move(process), "snap", "r");
  walk.reset();
  EXPECT_TRUE(process_gone(pid));
}

// A walk whose git its own thread starts: it lists the same order, a git that could not start
// fails its pages instead of leaving them waiting, and one let go as git starts ends git too.
TEST(WalkBounds, AWalkWhoseGitItsThreadStarts) {
  WalkRepo r;
  auto started = HistoryWalk::start([&r] { return r.order_git(); }, "snap", "r");
  auto whole = HistoryWalk::whole(started);
  ASSERT_TRUE(whole.ok()) << whole.error().message;
  EXPECT_EQ((*whole)->size(), 3u);
  EXPECT_EQ((*whole)->id(0), testing::trimmed(git(r.repo, {"rev-parse", "HEAD"})));

  auto failed = HistoryWalk::start([] { return std::unique_ptr<StreamedProcess>(); }, "snap", "r");
  auto ids = failed->read(0, 1);
  ASSERT_FALSE(ids.ok());
  EXPECT_EQ(ids.error().message, "Git log failed");
  EXPECT_FALSE(HistoryWalk::whole(failed).ok());
  EXPECT_TRUE(failed->failed());

  pid_t pid = -1;
  auto sleeping = HistoryWalk::start(
      [&pid] {
        int start_errno = 0;
        ProcessRun run;
        run.argv = {"sleep", "600"};
        auto process = StreamedProcess::start(run, &start_errno);
        if (process) pid = process->pid();
        return process;
      },
      "snap", "r");
  sleeping.reset();
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(process_gone(pid));
}

// A walk started held starts its git only once released: until then nothing is listed, and a
// read waits rather than fails; one let go while held starts no git at all.
TEST(WalkBounds, AHeldWalkStartsGitOnceReleased) {
  WalkRepo r;
  std::atomic<int> spawned{0};
  auto spawn = [&r, &spawned] {
    ++spawned;
    return r.order_git();
  };
  auto held = HistoryWalk::start(spawn, "snap", "r", true);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(spawned.load(), 0);
  EXPECT_TRUE(held->listed(0, 3).empty());
  EXPECT_FALSE(held->failed());
  held->release();
  auto whole = HistoryWalk::whole(held);
  ASSERT_TRUE(whole.ok()) << whole.error().message;
  EXPECT_EQ((*whole)->size(), 3u);
  EXPECT_EQ(spawned.load(), 1);
  held->release();  // again: nothing

  auto never = HistoryWalk::start(spawn, "snap", "r", true);
  never.reset();
  EXPECT_EQ(spawned.load(), 1);
}

// An idle walk goes by itself: no page, no other call comes to let it go.
TEST(WalkBounds, AnIdleWalkGoesWithoutAnotherCall) {
  WalkRepo r;
  HistoryWalks walks({8, std::size_t{1} << 40, std::chrono::milliseconds(200)});
  auto [walk, pid] = r.walk();
  ASSERT_TRUE(HistoryWalk::whole(walk).ok());
  walks.keep("a", std::move(walk));
  EXPECT_GT(walks.held_bytes(), 0u);
  for (int i = 0; i < 100 && walks.size() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(walks.size(), 0u);
  EXPECT_EQ(walks.held_bytes(), 0u);
}

// A read ahead runs one at a time: of those asked while one runs, the newest runs after it. A walk
// let go (from the kept ones, or by the last page that held it) waits for the one under way,
// which still uses the walk, and runs none of those waiting.
TEST(WalkBounds, ReadsAheadRunOneAtATimeAndAWalkLetGoWaitsForTheOneUnderWay) {
  WalkRepo r;
  auto [walk, pid] = r.walk();
  ASSERT_EQ(walk->read(0, 3)->size(), 3u);
  std::atomic<int> first{0}, older{0}, newest{0}, left{0};
  std::atomic<bool> release{false}, finished{false};
  auto wait_for = [](const std::atomic<int>& n) {
    for (int i = 0; i < 5000 && n == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  walk->read_ahead([&] {
    ++first;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  wait_for(first);
  walk->read_ahead([&] { ++older; });
  walk->read_ahead([&] { ++newest; });
  release = true;
  wait_for(newest);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(older, 0);
  EXPECT_EQ(newest, 1);

  std::atomic<int> under_way{0};
  walk->read_ahead([&, w = walk.get()] {
    ++under_way;
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    finished = !w->listed(0, 3).empty();
  });
  wait_for(under_way);
  walk->read_ahead([&] { ++left; });
  walk.reset();
  EXPECT_TRUE(finished);
  EXPECT_EQ(left, 0);
}

}  // namespace
}  // namespace ostrel::git_core::history
