// What a killed service leaves, found by the start-up that follows: states made by git itself
// (a conflicted merge, a stopped rebase, a merge whose commit landed), a stale index lock, an
// unfinished restore point, a commit's message file and a half-made clone; and what of it the
// application is told.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include "context/context.h"
#include "ostrel/common/atomic_file.h"
#include "repo/leftovers.h"
#include "repo/registry.h"
#include "restore/after_restart.h"
#include "restore/record.h"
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
       {"merge in progress"},
       "git merge --abort"},
      {"stopped rebase",
       [](const fs::path& r) {
         conflicting(r);
         run({"git", "rebase", "feature"}, r);
       },
       {"rebase in progress"},
       "git rebase --abort"},
      {"stale index.lock",
       [](const fs::path& r) {
         conflicting(r);
         write(r / ".git" / "index.lock", "");
       },
       {"stale index.lock"},
       "Remove the file"},
      {"unfinished restore point",
       [](const fs::path& r) {
         conflicting(r);
         git(r, {"update-ref", "refs/ostrel/merge/1-abc/before", "HEAD"});
         git(r, {"update-ref", "refs/ostrel/rebase/2-def/before", "HEAD"});
         git(r, {"update-ref", "refs/ostrel/rebase/2-def/after", "HEAD"});
       },
       {"unfinished restore point refs/ostrel/merge/1-abc"},
       "git reset --keep"},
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

const Leftover* find_what(const std::vector<Leftover>& list, std::string_view prefix) {
  auto it = std::find_if(list.begin(), list.end(), [&](const Leftover& l) { return l.what.starts_with(prefix); });
  return it == list.end() ? nullptr : &*it;
}

// git was stopped after it wrote the merge commit and before it removed its merge state, and the
// service before it completed its restore point: the merge is finished and its restore point kept.
TEST(Recovery, AMergeWhoseCommitLandedIsFinishedWithItsRestorePoint) {
  TempDir tmp;
  ServiceContext ctx;
  init_context(ctx, tmp.path / "run");
  fs::path repo = tmp.path / "r";
  conflicting(repo);
  const std::string before = git(repo, {"rev-parse", "HEAD"});
  git(repo, {"update-ref", "refs/ostrel/merge/1-abc/before", "HEAD"});  // as the service pins it
  run({"git", "merge", "feature"}, repo);
  write(repo / "x.txt", "both\n");
  git(repo, {"add", "x.txt"});
  const std::string merge_head = ostrel::read_file(repo / ".git" / "MERGE_HEAD").value();
  git(repo, {"commit", "-q", "--no-edit"});
  // What a killed commit leaves: the commit, and the merge state git had not removed yet.
  write(repo / ".git" / "MERGE_HEAD", merge_head);
  write(repo / ".git" / "MERGE_MSG", "Merge branch 'feature'\n");
  ASSERT_NE(git(repo, {"status"}).find("still merging"), std::string::npos);
  ASSERT_EQ(whats(find_leftovers(repo)),
            (std::vector<std::string>{"merge in progress", "unfinished restore point refs/ostrel/merge/1-abc"}));

  auto done = restore::finish_interrupted_operations(ctx, "id-1", repo);
  EXPECT_EQ(whats(done),
            (std::vector<std::string>{"merge finished", "restore point completed refs/ostrel/merge/1-abc"}));
  for (const auto& l : done) EXPECT_TRUE(l.settled) << l.what;
  EXPECT_FALSE(fs::exists(repo / ".git" / "MERGE_HEAD"));
  EXPECT_EQ(git(repo, {"status", "--porcelain"}), "");
  EXPECT_TRUE(find_leftovers(repo).empty());
  const std::string head = git(repo, {"rev-parse", "HEAD"});
  EXPECT_EQ(git(repo, {"rev-parse", "refs/ostrel/merge/1-abc/after"}), head);
  auto record = ostrel::git_core::restore::load_restore_point_record(ctx, "id-1");
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->before_commit + "\n", before);
  EXPECT_EQ(record->after_commit + "\n", head);
  EXPECT_EQ(record->branch_ref, "refs/heads/main");
  EXPECT_EQ(record->operation, ostrel::git_core::restore::RestorePointOperation::kMerge);
}

// Only a restore point whose operation plainly reached its end is completed; one that changed
// nothing goes, and the rest stay for the user.
TEST(Recovery, UnfinishedRestorePointsAreCompletedOnlyWhenTheOperationEnded) {
  TempDir tmp;
  ServiceContext ctx;
  init_context(ctx, tmp.path / "run");
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;  // leaves refs/ostrel/<op>/1-abc/before
    bool completed;
    bool still_reported;
  };
  const std::vector<Case> cases{
      {"merge that changed nothing",
       [](const fs::path& r) {
         git(r, {"update-ref", "refs/ostrel/merge/1-abc/before", "HEAD"});
       },
       false, false},
      {"cherry-pick that landed",
       [](const fs::path& r) {
         git(r, {"update-ref", "refs/ostrel/cherry_pick/1-abc/before", "HEAD"});
         commit_file(r, "y.txt", "picked\n", "picked");
       },
       true, false},
      {"merge whose HEAD went elsewhere",
       [](const fs::path& r) {
         git(r, {"update-ref", "refs/ostrel/merge/1-abc/before", "HEAD"});
         git(r, {"reset", "-q", "--hard", "feature"});
       },
       false, true},
      {"reset",
       [](const fs::path& r) {
         git(r, {"update-ref", "refs/ostrel/reset/1-abc/before", "HEAD"});
         git(r, {"reset", "-q", "--hard", "HEAD~1"});
       },
       false, true},
      {"rebase stopped on a conflict",
       [](const fs::path& r) {
         git(r, {"update-ref", "refs/ostrel/rebase/1-abc/before", "HEAD"});
         run({"git", "rebase", "feature"}, r);
       },
       false, true},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string id = "case-" + std::to_string(n++);
    fs::path repo = tmp.path / id;
    conflicting(repo);
    c.make(repo);
    auto done = restore::finish_interrupted_operations(ctx, id, repo);
    EXPECT_EQ(find_what(done, "restore point completed") != nullptr, c.completed);
    EXPECT_EQ(find_what(find_leftovers(repo), "unfinished restore point") != nullptr, c.still_reported);
    EXPECT_EQ(ostrel::git_core::restore::load_restore_point_record(ctx, id).has_value(), c.completed);
    // A restore point is gone only when its operation changed nothing.
    const bool refs_left = !git(repo, {"for-each-ref", "refs/ostrel/"}).empty();
    EXPECT_EQ(refs_left, c.completed || c.still_reported);
  }
}

// A commit the service was killed in: the start-up tells the repository whether it landed, with
// the message when it did not, and removes the service's files.
TEST(Recovery, AKilledCommitIsToldAsLandedOrNotMade) {
  TempDir tmp;
  ServiceContext ctx;
  init_context(ctx, tmp.path / "run");
  fs::create_directories(ctx.run_dir);
  struct Case {
    const char* name;
    bool commit;  // git made the commit before the kill
    const char* what;
    const char* mentions;
  };
  const std::vector<Case> cases{
      {"landed", true, "commit landed", "in the history"},
      {"not-made", false, "commit not made", "Its message was:\nSubject line\n\nThe body."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path repo = tmp.path / c.name;
    init_repo(repo);
    commit_file(repo, "a.txt", "a\n", "first");
    write(repo / "b.txt", "b\n");
    git(repo, {"add", "b.txt"});
    const std::string head = git(repo, {"rev-parse", "HEAD"}).substr(0, 40);
    const fs::path message = ctx.run_dir / (std::string("COMMIT_EDITMSG_") + c.name);
    write(message, "Subject line\n\nThe body.");
    {
      CommitMarker marker(message, c.name, repo, head);
      fs::copy_file(message.string() + ".json", tmp.path / "record");
      if (c.commit) git(repo, {"commit", "-q", "-F", message.string()});
    }
    EXPECT_FALSE(fs::exists(message.string() + ".json"));  // a commit that ended leaves no record
    fs::copy_file(tmp.path / "record", message.string() + ".json");
    fs::remove(tmp.path / "record");
    restore::recover_after_restart(ctx);
    EXPECT_FALSE(fs::exists(message));
    EXPECT_FALSE(fs::exists(message.string() + ".json"));
    auto told = ctx.recovery->current(c.name, repo);
    ASSERT_EQ(whats(told), std::vector<std::string>{c.what});
    EXPECT_TRUE(told[0].settled);
    EXPECT_NE(told[0].way_out.find("Subject line"), std::string::npos) << told[0].way_out;
    EXPECT_NE(told[0].way_out.find(c.mentions), std::string::npos) << told[0].way_out;
    EXPECT_TRUE(ctx.recovery->current(c.name, repo).empty());  // told once
  }
}

// The application is told what the start-up found for as long as it holds.
TEST(Recovery, ReportsLastWhileTheStateHolds) {
  TempDir tmp;
  ServiceContext ctx;
  init_context(ctx, tmp.path / "run");
  fs::path repo = tmp.path / "r";
  conflicting(repo);
  run({"git", "merge", "feature"}, repo);
  write(repo / ".git" / "index.lock", "");
  persist_repo_path(ctx, "id-7", repo);
  restore::recover_after_restart(ctx);
  auto actions = recovery_actions(ctx.recovery->current("id-7", repo));
  ASSERT_EQ(actions.size(), 2u);
  EXPECT_EQ(actions[0].name(), "Remove the stale index.lock");
  EXPECT_EQ(actions[1].name(), "Finish or abort the interrupted merge");
  for (const auto& a : actions) {
    EXPECT_EQ(a.category(), "recovery");
    EXPECT_EQ(a.severity(), "high");
    EXPECT_TRUE(a.guide_only());
    EXPECT_TRUE(a.run().empty());  // nothing runs from here: the ways out are the user's
    EXPECT_FALSE(a.description().empty());
  }
  fs::remove(repo / ".git" / "index.lock");
  EXPECT_EQ(whats(ctx.recovery->current("id-7", repo)), std::vector<std::string>{"merge in progress"});
  git(repo, {"merge", "--abort"});
  EXPECT_TRUE(ctx.recovery->current("id-7", repo).empty());
  // A merge begun after the start-up is this process's own: it is not reported as left over.
  run({"git", "merge", "feature"}, repo);
  EXPECT_TRUE(ctx.recovery->current("id-7", repo).empty());
}

TEST(Recovery, StartUpRemovesTheServicesOwnLeftovers) {
  TempDir tmp;
  ServiceContext ctx;
  init_context(ctx, tmp.path / "run");
  fs::create_directories(ctx.run_dir);
  write(ctx.run_dir / "COMMIT_EDITMSG_0f8c", "a message\n");
  write(ctx.run_dir / "keep.json", "{}");
  const fs::path half = tmp.path / "clone-target";
  const fs::path taken = tmp.path / "taken";
  const fs::path empty = tmp.path / "empty-folder";
  fs::create_directories(taken);
  write(taken / "mine.txt", "the user's\n");
  fs::create_directories(empty);
  {
    CloneMarker taken_marker(ctx, taken);  // something stood there already: never ours to remove
    CloneMarker marker(ctx, half);
    CloneMarker into_empty(ctx, empty);
    init_repo(half);  // the clones that were under way
    init_repo(empty);
    fs::copy(ctx.run_dir / "clones", tmp.path / "markers", fs::copy_options::recursive);
  }
  EXPECT_TRUE(fs::is_empty(ctx.run_dir / "clones"));  // a finished clone leaves no marker
  fs::remove(ctx.run_dir / "clones");
  fs::rename(tmp.path / "markers", ctx.run_dir / "clones");  // as a killed service leaves them
  restore::recover_after_restart(ctx);
  EXPECT_FALSE(fs::exists(ctx.run_dir / "COMMIT_EDITMSG_0f8c"));
  EXPECT_TRUE(fs::exists(ctx.run_dir / "keep.json"));
  EXPECT_FALSE(fs::exists(half));
  EXPECT_TRUE(fs::exists(taken / "mine.txt"));
  // The folder the user chose stays, empty again, so that the clone can be retried into it.
  EXPECT_TRUE(fs::is_directory(empty));
  EXPECT_TRUE(fs::is_empty(empty));
  // A retry to either path works.
  const fs::path src = tmp.path / "src";
  init_repo(src);
  commit_file(src, "a.txt", "a\n", "first");
  for (const auto& target : {half, empty}) {
    auto again = run({"git", "clone", "-q", src.string(), target.string()});
    EXPECT_EQ(again.status, 0) << target << again.err;
  }
  EXPECT_TRUE(fs::is_empty(ctx.run_dir / "clones"));
}

}  // namespace
