// The fingerprint after an index and HEAD move, listed only for the paths the two indexes and
// commits hold differently, against the whole walk of the same state: any path the short listing
// misses, or any id it keeps too long, makes the two differ.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/libgit2.h"
#include "context/context.h"
#include "repo/head_state.h"
#include "restore/index_diff.h"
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

// Three commits; the last one edits, adds and deletes; a work tree with staged, unstaged and
// untracked changes on top.
void history(const fs::path& r) {
  testing::init_repo(r);
  for (int i = 0; i < 6; ++i) write(r / ("d" + std::to_string(i % 2)) / ("f" + std::to_string(i) + ".txt"), "one\n");
  write(r / "gone.txt", "gone\n");
  write(r / ".gitignore", "*.log\n");
  git(r, {"add", "-A"});
  git(r, {"commit", "-q", "-m", "one"});
  write(r / "d0/f0.txt", "one\ntwo\n");
  git(r, {"commit", "-q", "-am", "two"});
  write(r / "d1/f1.txt", "one\nthree\nthree\n");
  write(r / "d2/added.txt", "added\n");
  fs::remove(r / "gone.txt");
  git(r, {"add", "-A"});
  git(r, {"commit", "-q", "-m", "three"});
  write(r / "d0/f2.txt", "staged\n");
  write(r / "new/staged.txt", "new\n");
  git(r, {"add", "d0/f2.txt", "new/staged.txt"});
  write(r / "d0/f2.txt", "staged, then edited\n");
  write(r / "d1/f3.txt", "unstaged\nedit\n");
  write(r / "new/loose.txt", "untracked beside a staged file\n");
  write(r / "d2/loose.txt", "untracked\n");
  write(r / "skip.log", "ignored\n");
}

struct Repo {
  TempDir dir, run;
  fs::path path = dir.path / "r";
  ServiceContext ctx;
  Repo() {
    ensure_libgit2();
    init_context(ctx, run.path);
    history(path);
  }
  RepoPtr open() {
    auto r = open_repository(path);
    EXPECT_TRUE(r.ok()) << r.error().message;
    return std::move(*r);
  }
  std::string index_bytes() { return testing::slurp(path / ".git/index"); }
};

TEST(StatusWalk, FingerprintAfterAnIndexMoveMatchesTheWholeWalk) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> move;
    std::function<void(const fs::path&)> before_walk = {};
  };
  // A clean tree reset two commits back, its index kept beside it; the undo puts that index back
  // and HEAD on the commit, which is where every changed path provably lists nothing again.
  auto reset_clean_tree = [](const fs::path& r) {
    git(r, {"reset", "-q", "--hard"});
    git(r, {"clean", "-q", "-fd"});
    fs::copy_file(r / ".git/index", r.parent_path() / "kept.index");
    git(r, {"reset", "-q", "--mixed", "HEAD~2"});
  };
  auto undo_reset = [](const fs::path& r) {
    fs::copy_file(r.parent_path() / "kept.index", r / ".git/index", fs::copy_options::overwrite_existing);
    git(r, {"reset", "-q", "--soft", "ORIG_HEAD"});
  };
  const std::vector<Case> cases{
      {"undo of a mixed reset of a clean tree", undo_reset, reset_clean_tree},
      {"undo of a mixed reset, with untracked files", undo_reset,
       [&](const fs::path& r) {
         reset_clean_tree(r);
         write(r / "d0/late.txt", "untracked\n");
         write(r / "late/new.txt", "untracked\n");
       }},
      // An edit the reset's own listing shows with the same line counts: only a look at the file
      // tells that it no longer is what the kept index recorded.
      {"undo of a mixed reset over an edit the listing cannot tell",
       [&](const fs::path& r) {
         write(r / "d1/f1.txt", "one\nthree\nthreE\n");
         undo_reset(r);
       },
       reset_clean_tree},
      {"mixed reset one back",
       [](const fs::path& r) {
         git(r, {"reset", "-q", "--mixed", "HEAD~1"});
       }},
      {"mixed reset two back",
       [](const fs::path& r) {
         git(r, {"reset", "-q", "--mixed", "HEAD~2"});
       }},
      {"soft reset two back",
       [](const fs::path& r) {
         git(r, {"reset", "-q", "--soft", "HEAD~2"});
       }},
      {"mixed reset without refresh",
       [](const fs::path& r) {
         git(r, {"reset", "-q", "--mixed", "--no-refresh", "HEAD~2"});
       }},
      {"an untracked file staged",
       [](const fs::path& r) {
         git(r, {"add", "d2/loose.txt"});
       }},
      {"a tracked file untracked",
       [](const fs::path& r) {
         git(r, {"rm", "-q", "--cached", "d0/f4.txt"});
       }},
      // The index names a file where the work tree now holds a folder of untracked files.
      {"a file that became a folder",
       [](const fs::path& r) {
         fs::remove(r / "d1/f5.txt");
         write(r / "d1/f5.txt/inside.txt", "inside\n");
         git(r, {"rm", "-q", "--cached", "d1/f5.txt"});
       }},
      // Rules for other paths changed: only a whole walk can tell.
      {"the ignore file staged and moved",
       [](const fs::path& r) {
         write(r / ".gitignore", "*.log\nd2/\n");
         git(r, {"add", ".gitignore"});
         git(r, {"reset", "-q", "--soft", "HEAD~1"});
       }},
      {"nothing moved", [](const fs::path&) {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Repo x;
    if (c.before_walk) c.before_walk(x.path);
    auto repo = x.open();
    auto walk = walk_status_fingerprint(x.ctx, repo.get());
    ASSERT_TRUE(walk.ok()) << walk.error().message;
    ASSERT_TRUE(walk->kept.has_value());
    auto whole_before = restore_point_status_fingerprint(x.ctx, repo.get());
    ASSERT_TRUE(whole_before.ok());
    EXPECT_EQ(walk->fingerprint, *whole_before);
    const std::string index_before = x.index_bytes();
    git_oid head_before;
    ASSERT_TRUE(repo::current_head_oid(repo.get(), &head_before).ok());
    c.move(x.path);
    auto moved = x.open();
    auto whole = restore_point_status_fingerprint(x.ctx, moved.get());
    ASSERT_TRUE(whole.ok()) << whole.error().message;
    auto after = status_fingerprint_after_index_change(x.ctx, moved.get(), *walk, index_before, head_before);
    ASSERT_TRUE(after.ok()) << after.error().message;
    EXPECT_EQ(*after, *whole);
    if (std::string(c.name) != "nothing moved") { EXPECT_NE(*after, walk->fingerprint); }
  }
}

// A work-tree edit the index move does not explain is not hidden by the short listing when it
// lies on a path the move touched.
TEST(StatusWalk, AnEditOnAMovedPathShows) {
  Repo x;
  auto repo = x.open();
  auto walk = walk_status_fingerprint(x.ctx, repo.get());
  ASSERT_TRUE(walk.ok());
  const std::string index_before = x.index_bytes();
  git_oid head_before;
  ASSERT_TRUE(repo::current_head_oid(repo.get(), &head_before).ok());
  git(x.path, {"reset", "-q", "--mixed", "HEAD~1"});
  write(x.path / "d1/f1.txt", "edited after the walk\n");
  auto moved = x.open();
  auto after = status_fingerprint_after_index_change(x.ctx, moved.get(), *walk, index_before, head_before);
  auto whole = restore_point_status_fingerprint(x.ctx, moved.get());
  ASSERT_TRUE(after.ok() && whole.ok());
  EXPECT_EQ(*after, *whole);
}

TEST(IndexDiff, NamesExactlyThePathsHeldDifferently) {
  Repo x;
  // File times well before the index's, so that no entry is racily clean and a refresh changes
  // only what the test touches.
  for (const auto& e : fs::recursive_directory_iterator(x.path)) {
    if (e.is_regular_file() && e.path().string().find("/.git/") == std::string::npos)
      fs::last_write_time(e.path(), fs::last_write_time(e.path()) - std::chrono::hours(2));
  }
  git(x.path, {"update-index", "-q", "--refresh"});
  const std::string a = x.index_bytes();
  git(x.path, {"add", "d1/f3.txt", "d2/loose.txt"});
  git(x.path, {"rm", "-q", "--cached", "d0/f4.txt"});
  const std::string b = x.index_bytes();
  auto d = index_paths_differing(a, b);
  ASSERT_TRUE(d.has_value());
  EXPECT_EQ(*d, (std::vector<std::string>{"d0/f4.txt", "d1/f3.txt", "d2/loose.txt"}));
  EXPECT_EQ(index_paths_differing(b, b), std::vector<std::string>{});
  // Only the file data of an entry changed (a touched file, refreshed).
  fs::last_write_time(x.path / "d1/f5.txt", fs::last_write_time(x.path / "d1/f5.txt") + std::chrono::hours(1));
  git(x.path, {"update-index", "-q", "--refresh"});
  EXPECT_EQ(index_paths_differing(b, x.index_bytes()), std::vector<std::string>{"d1/f5.txt"});
  // What this reader cannot vouch for.
  EXPECT_FALSE(index_paths_differing(b.substr(0, b.size() - 30), b).has_value());
  git(x.path, {"update-index", "--index-version", "4"});
  EXPECT_FALSE(index_paths_differing(b, x.index_bytes()).has_value());
}

}  // namespace
}  // namespace ostrel::git_core::restore
