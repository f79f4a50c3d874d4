// The folder the indexer follows for a registered repository, against git's own top level: a git
// folder registered in place of its tree (core.worktree naming the tree elsewhere) is followed at
// the tree, never in the git folder.
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/fixture.h"
#include "target/repo_target.h"

namespace ostrel::indexer::target {
namespace {

using testing::git;
using testing::TempDir;
using testing::write_file;
namespace fs = std::filesystem;

std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

TEST(FollowedTree, TheWorkingTreeOfWhatWasRegistered) {
  TempDir dir;
  const fs::path plain = dir.path / "plain";
  fs::create_directories(plain);
  git(plain, {"init", "-q"});
  const fs::path home = dir.path / "home";
  const fs::path meta = dir.path / "meta.git";
  fs::create_directories(home);
  git(home, {"init", "-q"});
  write_file(home / "config", "tracked\n");
  git(home, {"add", "config"});
  git(home, {"commit", "-qm", "one"});
  fs::rename(home / ".git", meta);
  git(meta, {"config", "core.worktree", home.string()});
  const fs::path bare = dir.path / "bare.git";
  git(dir.path, {"init", "-q", "--bare", bare.string()});
  const fs::path nothing = dir.path / "nothing";
  fs::create_directories(nothing);

  struct Case {
    const char* shape;
    fs::path registered;
    std::string expected;
  };
  const Case cases[] = {
      {"a working tree", plain, trimmed(git(plain, {"rev-parse", "--show-toplevel"}))},
      {"a git folder whose core.worktree names the tree", meta,
       trimmed(git(home, {"--git-dir=" + meta.string(), "rev-parse", "--show-toplevel"}))},
      {"a bare repository", bare, bare.string()},
      {"no repository", nothing, nothing.string()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shape);
    EXPECT_EQ(fs::weakly_canonical(followed_tree(c.registered)), fs::weakly_canonical(c.expected));
  }

  // The start-up target read from the registry follows the tree too.
  TempDir run;
  fs::create_directories(run.path / "repos");
  write_file(run.path / "repos" / "dots.path", meta.string() + "\n");
  ::setenv("OSTREL_RUN_DIR", run.path.c_str(), 1);
  ::setenv("OSTREL_INDEXER_REPO_ID", "dots", 1);
  auto target = resolve_repo_target();
  ::unsetenv("OSTREL_INDEXER_REPO_ID");
  ::unsetenv("OSTREL_RUN_DIR");
  ASSERT_TRUE(target.ok()) << target.error().message;
  ASSERT_TRUE(target->has_value());
  EXPECT_EQ((*target)->repo_id, "dots");
  EXPECT_EQ(fs::weakly_canonical((*target)->path), fs::weakly_canonical(home));
}

}  // namespace
}  // namespace ostrel::indexer::target
