// The shared trial merge against git's own merge of the same commits, in each layout a repository
// comes in (plain, bare, a linked worktree, a clone borrowing another's objects); the object
// store the repository keeps is the same after it.
#include <gtest/gtest.h>

#include <functional>

#include "reads/ahead_behind.h"
#include "reads/merge_trial.h"
#include "tests/support/fixture.h"

namespace ostrel::git_core::reads {
namespace {

using testing::commit_file;
using testing::git;
using testing::TempDir;
namespace fs = std::filesystem;

const auto kReadsEnv = testing::GitEnvironment().own_home().test_identity().own_repository().add();

git::GitResult shared_runner(const git::GitRun& run) { return git::run_git(run); }

// main and "other" change the first line of two files (one with a space and a non-ASCII letter in
// its name) and different lines of a third.
void build_diverged(const fs::path& repo) {
  testing::init_repo(repo);
  commit_file(repo, "a.txt", "1\n2\n3\n", "base");
  commit_file(repo, "dir/ä b.txt", "1\n2\n3\n", "base 2");
  commit_file(repo, "c.txt", "1\n2\n3\n4\n5\n6\n", "base 3");
  git(repo, {"checkout", "-q", "-b", "other"});
  commit_file(repo, "a.txt", "T\n2\n3\n", "t1");
  commit_file(repo, "dir/ä b.txt", "T\n2\n3\n", "t2");
  commit_file(repo, "c.txt", "1\n2\n3\n4\n5\nT\n", "t3");
  git(repo, {"checkout", "-q", "main"});
  commit_file(repo, "a.txt", "O\n2\n3\n", "o1");
  commit_file(repo, "dir/ä b.txt", "O\n2\n3\n", "o2");
  commit_file(repo, "c.txt", "O\n2\n3\n4\n5\n6\n", "o3");
}

TEST(MergeTrial, AgreesWithGitInEveryLayoutAndKeepsNothing) {
  TempDir dir;
  const fs::path source = dir.path / "source";
  build_diverged(source);
  struct Case {
    const char* name;
    std::function<fs::path()> make;  // the folder the read runs in
  };
  const Case cases[] = {
      {"plain", [&] { return source; }},
      {"bare",
       [&] {
         git(dir.path, {"clone", "-q", "--bare", source.string(), (dir.path / "bare.git").string()});
         return dir.path / "bare.git";
       }},
      {"linked worktree",
       [&] {
         git(source, {"worktree", "add", "-q", "--detach", (dir.path / "linked").string(), "main"});
         return dir.path / "linked";
       }},
      {"clone borrowing the source's objects",
       [&] {
         git(dir.path, {"clone", "-q", "--shared", source.string(), (dir.path / "shared").string()});
         git(dir.path / "shared", {"branch", "-q", "other", "origin/other"});
         return dir.path / "shared";
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path repo = c.make();
    const std::string objects = git(repo, {"count-objects", "-v"});
    const std::string source_objects = git(source, {"count-objects", "-v"});
    auto trial = trial_merge(shared_runner, repo, "main", "other");
    ASSERT_TRUE(trial);
    EXPECT_EQ(git(repo, {"count-objects", "-v"}), objects);
    EXPECT_EQ(git(source, {"count-objects", "-v"}), source_objects);
    EXPECT_TRUE(trial->conflicts);
    // Oracle, run after: git's own merge of the same commits, its paths unquoted by -z.
    auto oracle = testing::run(
        {"git", "merge-tree", "--write-tree", "--name-only", "-z", "--no-messages", "main", "other"}, repo);
    EXPECT_EQ(oracle.status, 1);
    EXPECT_EQ(trial->paths, merge_tree_conflicted_paths(oracle.out));
    EXPECT_EQ(trial->paths, (std::vector<std::string>{"a.txt", "dir/ä b.txt"}));
  }
}

TEST(MergeTrial, CleanMergeAndUnknownRevision) {
  TempDir dir;
  const fs::path repo = dir.path / "r";
  testing::init_repo(repo);
  commit_file(repo, "a.txt", "1\n", "base");
  git(repo, {"checkout", "-q", "-b", "other"});
  commit_file(repo, "b.txt", "b\n", "theirs");
  git(repo, {"checkout", "-q", "main"});
  commit_file(repo, "c.txt", "c\n", "ours");
  auto clean = trial_merge(shared_runner, repo, "main", "other");
  ASSERT_TRUE(clean);
  EXPECT_FALSE(clean->conflicts);
  EXPECT_TRUE(clean->paths.empty());
  EXPECT_FALSE(trial_merge(shared_runner, repo, "main", "no-such-branch"));
  EXPECT_FALSE(trial_merge(shared_runner, dir.path / "not-a-repository", "main", "other"));
}

TEST(AheadBehind, CountsAsGitDoesAndRefusesWhatItCannotRead) {
  TempDir dir;
  const fs::path repo = dir.path / "r";
  testing::init_repo(repo);
  commit_file(repo, "a.txt", "1\n", "base");
  git(repo, {"checkout", "-q", "-b", "other"});
  commit_file(repo, "b.txt", "b\n", "t1");
  commit_file(repo, "b.txt", "bb\n", "t2");
  git(repo, {"checkout", "-q", "main"});
  commit_file(repo, "c.txt", "c\n", "o1");
  auto counts = count_ahead_behind(shared_runner, repo, "main", "other");
  ASSERT_TRUE(counts);
  EXPECT_EQ(counts->ahead, 1);
  EXPECT_EQ(counts->behind, 2);
  EXPECT_FALSE(count_ahead_behind(shared_runner, repo, "main", "missing"));
  for (const char* text : {"", "1", "1 2 3", "-1\t2", "x\t2", "99999999999999999999\t1"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(parse_left_right_counts(text));
  }
  auto read = parse_left_right_counts("3\t4\n");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->ahead, 3);
  EXPECT_EQ(read->behind, 4);
}

}  // namespace
}  // namespace ostrel::git_core::reads
