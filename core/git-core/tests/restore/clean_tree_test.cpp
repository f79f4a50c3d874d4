// The index file's proof that a tree holds no tracked change stands in for git's status before an
// undo, redo or rebase: it must never say "clean" where git lists something, and each thing git
// would have to look at more closely (a racy entry, a flag, a staged change) must make it doubt.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/libgit2.h"
#include "context/context.h"
#include "restore/clean_tree.h"
#include "tests/support/fixture.h"

namespace ostrel::git_core::restore {
namespace {

namespace fs = std::filesystem;
using testing::git;
using testing::TempDir;
using testing::write;

// Files in two folders, one executable and one link, committed; their times are then put back
// and git's refresh records them, so the index is newer than every file. Each ageing goes back
// to another whole second: git compares file times to the second only.
struct CleanRepo {
  TempDir dir;
  fs::path path = dir.path / "r";
  int ageings = 0;
  CleanRepo() {
    ensure_libgit2();
    testing::init_repo(path);
    write(path / "top.txt", "top\n");
    for (int i = 0; i < 6; ++i)
      write(path / ("d" + std::to_string(i % 2)) / ("f" + std::to_string(i) + ".txt"), "one\n");
    write(path / "d0/run.sh", "#!/bin/sh\n");
    fs::permissions(path / "d0/run.sh", fs::perms::owner_exec, fs::perm_options::add);
    fs::create_symlink("f0.txt", path / "d0/link");
    git(path, {"add", "-A"});
    git(path, {"commit", "-q", "-m", "one"});
    age_files();
  }
  void age_files() {
    for (auto it = fs::recursive_directory_iterator(path); it != fs::recursive_directory_iterator(); ++it) {
      if (it->path().filename() == ".git") {
        it.disable_recursion_pending();
        continue;
      }
      set_time(it->path(), std::chrono::seconds(-120 + 10 * ageings));
    }
    ++ageings;
    git(path, {"update-index", "-q", "--refresh"});
  }
  static void set_time(const fs::path& p, std::chrono::seconds shift) {
    struct timespec times[2];
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec += shift.count();
    times[1] = times[0];
    ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << p;
  }
  bool proves() {
    auto repo = open_repository(path);
    EXPECT_TRUE(repo.ok());
    return index_proves_no_tracked_changes(repo->get());
  }
  std::string git_lists() { return git(path, {"status", "--porcelain", "--untracked-files=no"}); }
};

TEST(CleanTree, TheIndexProvesOnlyWhatGitWouldListAsNothing) {
  struct Case {
    const char* name;
    std::function<void(CleanRepo&)> change;
    bool proves;
  };
  const std::vector<Case> cases{
      {"clean", [](CleanRepo&) {}, true},
      {"untracked file", [](CleanRepo& r) { write(r.path / "d1/new.txt", "new\n"); }, true},
      {"edited file", [](CleanRepo& r) { write(r.path / "d1/f1.txt", "two\n"); }, false},
      // git reads the file and finds it unchanged; the index alone cannot tell.
      {"same bytes written again", [](CleanRepo& r) { write(r.path / "d1/f1.txt", "one\n"); }, false},
      {"deleted file", [](CleanRepo& r) { fs::remove(r.path / "d0/f2.txt"); }, false},
      {"deleted link", [](CleanRepo& r) { fs::remove(r.path / "d0/link"); }, false},
      {"executable bit dropped",
       [](CleanRepo& r) { fs::permissions(r.path / "d0/run.sh", fs::perms::owner_exec, fs::perm_options::remove); },
       false},
      {"staged edit, work copy as committed",
       [](CleanRepo& r) {
         write(r.path / "top.txt", "staged\n");
         git(r.path, {"add", "top.txt"});
         write(r.path / "top.txt", "top\n");
         r.age_files();
       },
       false},
      {"staged new file",
       [](CleanRepo& r) {
         write(r.path / "d1/added.txt", "added\n");
         git(r.path, {"add", "d1/added.txt"});
         r.age_files();
       },
       false},
      {"intent to add",
       [](CleanRepo& r) {
         write(r.path / "d1/later.txt", "later\n");
         git(r.path, {"add", "-N", "d1/later.txt"});
       },
       false},
      {"assume unchanged",
       [](CleanRepo& r) {
         git(r.path, {"update-index", "--assume-unchanged", "top.txt"});
       },
       false},
      {"skip worktree",
       [](CleanRepo& r) {
         git(r.path, {"update-index", "--skip-worktree", "top.txt"});
       },
       false},
      // Every entry is as new as the index: git would read each file to be sure.
      {"racily clean entries",
       [](CleanRepo& r) { CleanRepo::set_time(r.path / ".git/index", std::chrono::minutes(-3)); }, false},
      {"submodules listed", [](CleanRepo& r) { write(r.path / ".gitmodules", ""); }, false},
      {"no index", [](CleanRepo& r) { fs::remove(r.path / ".git/index"); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CleanRepo r;
    c.change(r);
    const bool proves = r.proves();
    EXPECT_EQ(proves, c.proves);
    // The oracle: whatever the index proves, git's own status agrees with.
    if (proves) { EXPECT_EQ(r.git_lists(), ""); }
  }
}

TEST(CleanTree, HeadMovedAwayFromTheIndexIsAChange) {
  CleanRepo r;
  // The index holds the second commit's tree, HEAD the first's: git lists the staged difference.
  testing::commit_file(r.path, "top.txt", "second\n", "second");
  r.age_files();
  EXPECT_TRUE(r.proves());
  git(r.path, {"update-ref", "HEAD", "HEAD~1"});
  EXPECT_NE(r.git_lists(), "");
  EXPECT_FALSE(r.proves());
}

}  // namespace
}  // namespace ostrel::git_core::restore
