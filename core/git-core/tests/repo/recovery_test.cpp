// What a killed service leaves, found by the start-up that follows: states made by git itself
// (a conflicted merge, a stopped rebase, a merge whose commit landed), a stale index lock, an
// unfinished restore point, a commit's message file and a half-made clone.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include "base/context.h"
#include "ostrel/common/atomic_file.h"
#include "repo/recovery.h"
#include "repo/registry.h"
#include "tests/support/fixture.h"

namespace fs = std::filesystem;
using namespace ostrel::git_core;
using namespace ostrel::git_core::repo;
using namespace ostrel::git_core::testing;

namespace {

std::vector<std::string> whats(const std::vector<Leftover>& leftovers) {
  std::vector<std::string> out;
  for (const auto& l : leftovers) out.push_back(l.what);
  return out;
}

// main and feature change the same line of x.txt.
void conflicting(const fs::path& r) {
  init_repo(r);
  commit_file(r, "x.txt", "base\n", "base");
  git(r, {"checkout", "-q", "-b", "feature"});
  commit_file(r, "x.txt", "feature\n", "feature");
  git(r, {"checkout", "-q", "main"});
  commit_file(r, "x.txt", "main\n", "main");
}

TEST(Recovery, HalfDoneOperationsAreFoundWithTheirWayOut) {
  TempDir tmp;
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    std::vector<std::string> expected;
    const char* way_out_mentions;
  };
  const std::vector<Case> cases{
      {"clean", [](const fs::path& r) { conflicting(r); }, {}, nullptr},
      {"conflicted merge",
       [](const fs::path& r) {
         conflicting(r);
         run({"git", "merge", "feature"}, r);
       },
       {"merge in progress"}, "git merge --abort"},
      {"stopped rebase",
       [](const fs::path& r) {
         conflicting(r);
         run({"git", "rebase", "feature"}, r);
       },
       {"rebase in progress"}, "git rebase --abort"},
      {"stale index.lock",
       [](const fs::path& r) {
         conflicting(r);
         write(r / ".git" / "index.lock", "");
       },
       {"stale index.lock"}, "Remove the file"},
      {"unfinished restore point",
       [](const fs::path& r) {
         conflicting(r);
         git(r, {"update-ref", "refs/ostrel/merge/1-abc/before", "HEAD"});
         git(r, {"update-ref", "refs/ostrel/rebase/2-def/before", "HEAD"});
         git(r, {"update-ref", "refs/ostrel/rebase/2-def/after", "HEAD"});
       },
       {"unfinished restore point refs/ostrel/merge/1-abc"}, "git reset --keep"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path repo = tmp.path / c.name;
    c.make(repo);
    auto found = find_leftovers(repo);
    EXPECT_EQ(whats(found), c.expected);
    if (c.way_out_mentions && !found.empty()) {
      EXPECT_NE(found[0].way_out.find(c.way_out_mentions), std::string::npos) << found[0].way_out;
    }
  }
}

TEST(Recovery, AnIndexLockThatAProcessHoldsIsNotStale) {
  TempDir tmp;
  fs::path repo = tmp.path / "r";
  conflicting(repo);
  int fd = ::open((repo / ".git" / "index.lock").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(find_leftovers(repo).empty());
  ::close(fd);
  EXPECT_EQ(whats(find_leftovers(repo)), std::vector<std::string>{"stale index.lock"});
}

// git was stopped after it wrote the merge commit and before it removed its merge state: the merge
// is finished, not reported.
TEST(Recovery, AMergeWhoseCommitLandedIsFinished) {
  TempDir tmp;
  fs::path repo = tmp.path / "r";
  conflicting(repo);
  run({"git", "merge", "feature"}, repo);
  write(repo / "x.txt", "both\n");
  git(repo, {"add", "x.txt"});
  const std::string merge_head = ostrel::read_file(repo / ".git" / "MERGE_HEAD").value();
  git(repo, {"commit", "-q", "--no-edit"});
  // What a killed commit leaves: the commit, and the merge state git had not removed yet.
  write(repo / ".git" / "MERGE_HEAD", merge_head);
  write(repo / ".git" / "MERGE_MSG", "Merge branch 'feature'\n");
  ASSERT_NE(git(repo, {"status"}).find("still merging"), std::string::npos);
  EXPECT_TRUE(find_leftovers(repo).empty());
  EXPECT_FALSE(fs::exists(repo / ".git" / "MERGE_HEAD"));
  EXPECT_EQ(git(repo, {"status", "--porcelain"}), "");
}

TEST(Recovery, StartUpRemovesTheServicesOwnLeftovers) {
  TempDir tmp;
  ServiceContext g;
  init_context(g, tmp.path / "run");
  fs::create_directories(g.run_dir);
  write(g.run_dir / "COMMIT_EDITMSG_0f8c", "a message\n");
  write(g.run_dir / "keep.json", "{}");
  const fs::path half = tmp.path / "clone-target";
  const fs::path taken = tmp.path / "taken";
  fs::create_directories(taken);
  {
    CloneMarker taken_marker(g, taken);  // something stood there already: never ours to remove
    CloneMarker marker(g, half);
    init_repo(half);  // the clone that was under way
    fs::copy(g.run_dir / "clones", tmp.path / "markers", fs::copy_options::recursive);
  }
  EXPECT_TRUE(fs::is_empty(g.run_dir / "clones"));  // a finished clone leaves no marker
  fs::remove(g.run_dir / "clones");
  fs::rename(tmp.path / "markers", g.run_dir / "clones");  // as a killed service leaves them
  recover_after_restart(g);
  EXPECT_FALSE(fs::exists(g.run_dir / "COMMIT_EDITMSG_0f8c"));
  EXPECT_TRUE(fs::exists(g.run_dir / "keep.json"));
  EXPECT_FALSE(fs::exists(half));
  EXPECT_TRUE(fs::exists(taken));
  EXPECT_TRUE(fs::is_empty(g.run_dir / "clones"));
}

}  // namespace
