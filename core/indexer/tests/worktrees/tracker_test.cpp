// The worktree registry as git-core writes it, and the Watch/Unwatch commands the tracker sends
// as it changes and as the active repository changes.
#include "worktrees/tracker.h"

#include <gtest/gtest.h>

#include "support/fixture.h"

namespace ostrel::indexer::worktrees {
namespace {

using namespace ostrel::indexer::testing;
using Sent = std::vector<std::pair<watch::CommandKind, fs::path>>;

Sent drain(watch::CommandQueue& q) {
  Sent out;
  while (auto c = q.receive_until(std::chrono::steady_clock::now())) out.emplace_back(c->kind, c->path);
  std::sort(out.begin(), out.end());
  return out;
}

TEST(WorktreeTracker, FollowsTheRegistryOfTheActiveRepository) {
  TempDir tmp;
  ::setenv("OSTREL_RUN_DIR", (tmp.path / "run").c_str(), 1);
  fs::path main = tmp.path / "main", other = tmp.path / "other";
  fs::create_directories(main);
  git(main, {"init", "-q"});
  write_file(main / "a.txt", "a");
  git(main, {"add", "-A"});
  git(main, {"commit", "-qm", "one"});
  fs::path wt = tmp.path / "wt";
  git(main, {"worktree", "add", "-q", wt.string()});
  fs::create_directories(other);
  fs::create_symlink(wt, tmp.path / "wt-link");

  // The registry as git-core writes it: the main tree first, then the linked ones.
  auto registry = tmp.path / "run" / "worktrees" / "r1.json";
  write_file(registry, "{\"worktrees\":[\"" + main.string() + "\",\"" + wt.string() + "\",\"" +
                           (tmp.path / "wt-link").string() + "\",\"" + (tmp.path / "gone").string() +
                           "\"],\"extra\":1}");
  EXPECT_EQ(read_worktree_registry("r1").size(), 4u);

  auto commands = std::make_shared<watch::CommandQueue>();
  state::SharedState shared(commands, std::chrono::milliseconds(0));  // no watcher answers here
  WorktreeTracker tracker(shared, commands);
  tracker.pass();
  EXPECT_TRUE(drain(*commands).empty());  // no active repository, nothing to follow

  ASSERT_TRUE(shared.switch_repo("r1", main).ok());
  drain(*commands);
  tracker.pass();
  EXPECT_EQ(drain(*commands), (Sent{{watch::CommandKind::kWatch, wt}}));
  tracker.pass();
  EXPECT_TRUE(drain(*commands).empty());

  write_file(registry, "{\"worktrees\":[1]}");  // unreadable as a list: empty
  EXPECT_TRUE(read_worktree_registry("r1").empty());
  tracker.pass();
  EXPECT_EQ(drain(*commands), (Sent{{watch::CommandKind::kUnwatch, wt}}));

  write_file(registry, "{\"worktrees\":[\"" + wt.string() + "\"]}");
  tracker.pass();
  EXPECT_EQ(drain(*commands), (Sent{{watch::CommandKind::kWatch, wt}}));

  // Another active repository: the old worktrees are withdrawn, its registry is read instead.
  ASSERT_TRUE(shared.switch_repo("r2", other).ok());
  drain(*commands);
  tracker.pass();
  EXPECT_EQ(drain(*commands), (Sent{{watch::CommandKind::kUnwatch, wt}}));
}

}  // namespace
}  // namespace ostrel::indexer::worktrees
