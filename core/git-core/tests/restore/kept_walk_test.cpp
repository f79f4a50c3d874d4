// The walk kept after a reset stands in for the next undo's first walk only while its record
// proves the tree, the index and HEAD unchanged: every kind of change a status can show must
// make it go, and a change made while the walk was taken must keep it from being recorded.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/libgit2.h"
#include "context/context.h"
#include "repo/head_state.h"
#include "restore/kept_walk.h"
#include "restore/restore_point.h"
#include "restore/saved_index.h"
#include "restore/status_walk.h"
#include "tests/support/fixture.h"

namespace ostrel::git_core::restore {
namespace {

namespace fs = std::filesystem;
using testing::git;
using testing::TempDir;
using testing::write;

// Staged, unstaged and untracked changes over two commits, old enough that their file times
// tell them apart from anything done later.
struct KeptRepo {
  TempDir dir, run;
  fs::path path = dir.path / "r";
  ServiceContext ctx;
  const std::string id = "repo-1";
  KeptRepo() {
    ensure_libgit2();
    init_context(ctx, run.path);
    testing::init_repo(path);
    for (int i = 0; i < 4; ++i)
      write(path / ("d" + std::to_string(i % 2)) / ("f" + std::to_string(i) + ".txt"), "one\n");
    git(path, {"add", "-A"});
    git(path, {"commit", "-q", "-m", "one"});
    write(path / "d0/f0.txt", "one\ntwo\n");
    git(path, {"commit", "-q", "-am", "two"});
    write(path / "d1/f1.txt", "staged\n");
    git(path, {"add", "d1/f1.txt"});
    write(path / "d0/f2.txt", "unstaged\n");
    write(path / "d1/loose.txt", "untracked\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  RepoPtr open() {
    auto r = open_repository(path);
    EXPECT_TRUE(r.ok()) << r.error().message;
    return std::move(*r);
  }
  // A mixed reset one back as the service's makes it: the walk before, git's reset, the listing
  // of what it moved, and the record of that listing.
  std::string reset_and_keep(const std::function<void(const fs::path&)>& during = {}) {
    auto repo = open();
    auto walk = walk_status_fingerprint(ctx, repo.get());
    EXPECT_TRUE(walk.ok() && walk->kept);
    auto index = read_index_file(repo.get());
    git_oid head;
    EXPECT_TRUE(repo::current_head_oid(repo.get(), &head).ok());
    git(path, {"reset", "-q", "--mixed", "HEAD~1"});
    auto moved = open();
    auto basis = take_walk_basis(moved.get());
    auto after = status_walk_after_index_change(ctx, moved.get(), *walk, **index, head);
    EXPECT_TRUE(after.ok());
    if (during) during(path);
    std::string fp = after->fingerprint;
    keep_walk(ctx, id, moved.get(), basis, std::move(*after));
    ctx.background.wait_idle();
    return fp;
  }
};

TEST(KeptWalk, StandsInForTheWalkUntilAnythingAStatusShowsChanges) {
  {
    KeptRepo x;
    const std::string fp = x.reset_and_keep();
    auto repo = x.open();
    auto whole = restore_point_status_fingerprint(x.ctx, repo.get());
    ASSERT_TRUE(whole.ok());
    EXPECT_EQ(fp, *whole);
    auto kept = current_kept_walk(x.ctx, x.id, repo.get());
    ASSERT_TRUE(kept.has_value()) << "nothing changed, yet the walk was not kept";
    EXPECT_EQ(kept->fingerprint, *whole);
    // Looked at again, it still holds.
    EXPECT_TRUE(current_kept_walk(x.ctx, x.id, repo.get()).has_value());
  }
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> change;
  };
  const std::vector<Case> cases{
      // Same length, so only the file's times and contents tell.
      {"a tracked file edited", [](const fs::path& r) { write(r / "d1/f3.txt", "two\n"); }},
      {"an untracked file added", [](const fs::path& r) { write(r / "d0/new.txt", "new\n"); }},
      {"an untracked file removed", [](const fs::path& r) { fs::remove(r / "d1/loose.txt"); }},
      {"a file staged",
       [](const fs::path& r) {
         git(r, {"add", "d0/f2.txt"});
       }},
      {"the index rewritten with the same entries",
       [](const fs::path& r) {
         git(r, {"update-index", "-q", "--force-write-index", "--refresh"});
       }},
      {"HEAD moved",
       [](const fs::path& r) {
         git(r, {"commit", "-q", "--allow-empty", "-m", "three"});
       }},
      {"another branch checked out",
       [](const fs::path& r) {
         git(r, {"checkout", "-q", "-b", "other"});
       }},
      {"the configuration changed",
       [](const fs::path& r) {
         git(r, {"config", "core.autocrlf", "true"});
       }},
      {"an ignore rule added", [](const fs::path& r) { write(r / ".git/info/exclude", "*.txt\n"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KeptRepo x;
    x.reset_and_keep();
    c.change(x.path);
    auto repo = x.open();
    EXPECT_FALSE(current_kept_walk(x.ctx, x.id, repo.get()).has_value());
  }
}

// A change made after the walk looked at the tree but before the record was taken is in the
// record already; only its file time gives it away.
TEST(KeptWalk, AChangeWhileTheWalkIsTakenIsNeverKept) {
  for (const char* file : {"d0/f2.txt", "d1/late.txt"}) {
    SCOPED_TRACE(file);
    KeptRepo x;
    x.reset_and_keep([&](const fs::path& r) { write(r / file, "late\n"); });
    auto repo = x.open();
    EXPECT_FALSE(current_kept_walk(x.ctx, x.id, repo.get()).has_value());
  }
}

}  // namespace
}  // namespace ostrel::git_core::restore
