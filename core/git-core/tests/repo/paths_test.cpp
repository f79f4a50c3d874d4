// Client paths made safe, and the remote URL operations, checked against git's own view.
#include <gtest/gtest.h>

#include "base/libgit2.h"
#include "repo/paths.h"
#include "tests/support/fixture.h"

namespace fs = std::filesystem;
using namespace ostrel::git_core;
using namespace ostrel::git_core::repo;
using namespace ostrel::git_core::testing;

namespace {

// One row type serves both path tables. If a row that should succeed fails, its error text is
// compared with `out`, so the test output shows the reason for the refusal.
struct PathCase {
  std::string in;
  std::string out;  // expected path, or the error text when `fails`
  bool fails;
};

// Backslashes turn into separators before the absolute check, so "\x" is refused as absolute. The
// ".git" check looks at whole components: ".gitignore" passes, "sub/.git" does not. ".." is
// refused even where the path would stay inside, as in "a/../b", and is reported ahead of ".git"
// in "a/../.git".
TEST(RepoPaths, RelativePaths) {
  const PathCase cases[] = {
      // Names are taken literally: blanks and line ends are legal in file names.
      {"  src\\main.rs \n", "  src/main.rs \n", false},
      {" \t", " \t", false},
      {"./a//b/", "a/b", false},
      {".gitignore", ".gitignore", false},
      {".github/x", ".github/x", false},
      {".GIT/x", ".GIT/x", false},
      {".", "path is required", true},
      {"./", "path is required", true},
      {"/etc/passwd", "absolute paths are not allowed", true},
      {"\\x", "absolute paths are not allowed", true},
      {".git/config", "refusing to operate on .git internals", true},
      {"sub/.git", "refusing to operate on .git internals", true},
      {".git", "refusing to operate on .git internals", true},
      {"a/../b", "invalid path", true},
      {"../x", "invalid path", true},
      {"a/../.git", "invalid path", true},
  };
  for (const auto& c : cases) {
    auto r = normalize_repo_relative_path(c.in);
    if (c.fails) EXPECT_EQ(r.error().message, c.out) << c.in;
    else EXPECT_EQ(r.ok() ? *r : r.error().message, c.out) << c.in;
  }
}

// Here absolute paths are accepted as well and `root` is stripped from them, so the root itself
// leaves nothing and gives "path is required".
TEST(RepoPaths, MemberPaths) {
  TempDir tmp;
  fs::path real = tmp.path / "real";
  fs::create_directories(real / "repo" / "src");
  // A sibling whose name starts with the repository's own name: a plain text prefix test would
  // take real/repo-old/f for a path inside real/repo.
  fs::create_directories(tmp.path / "real" / "repo-old");
  // A path through "via" does not begin with the text of `root`, so its row passes only if links
  // in the path are resolved before the two are compared.
  fs::create_directory_symlink(real, tmp.path / "via");
  fs::path root = real / "repo";  // registered in canonical form
  const PathCase cases[] = {
      {"src/x.c", "src/x.c", false},
      {(tmp.path / "via" / "repo" / "src" / "x.c").string(), "src/x.c", false},   // through a linked parent
      {(root / "src" / "new" / "deeper.c").string(), "src/new/deeper.c", false},  // not there yet
      {(root / "src/").string(), "src", false},
      {root.string(), "path is required", true},
      {(real / "repo-old" / "f").string(), "path is outside of the repository", true},
      {"/etc/passwd", "path is outside of the repository", true},
      {(root / "new" / ".." / ".." / "repo-old" / "f").string(), "invalid path", true},
      {(root / ".git" / "config").string(), "refusing to operate on .git internals", true},
      {"  ", "  ", false},
  };
  for (const auto& c : cases) {
    auto r = normalize_repo_member_path(root, c.in);
    if (c.fails) EXPECT_EQ(r.error().message, c.out) << c.in;
    else EXPECT_EQ(r.ok() ? *r : r.error().message, c.out) << c.in;
  }
}

TEST(RemoteUrls, AddAndTrimMatchGit) {
  TempDir tmp;
  fs::path repo = tmp.path / "repo";
  init_repo(repo);
  auto opened = open_repository(repo);
  ASSERT_TRUE(opened.ok()) << opened.error().message;
  // The blanks must be gone before the URL is stored; the line feed in the expected output below
  // is the one git prints after a value.
  ASSERT_TRUE(add_remote(opened->get(), "origin", "  https://example.test/r.git \n").ok());
  EXPECT_EQ(git(repo, {"config", "--get", "remote.origin.url"}), "https://example.test/r.git\n");
  EXPECT_EQ(git(repo, {"config", "--get", "remote.origin.fetch"}), "+refs/heads/*:refs/remotes/origin/*\n");
  Libgit2Error e;
  // The name alone makes a duplicate: the URL differs here and the call still fails.
  auto again = add_remote(opened->get(), "origin", "https://x", &e);
  EXPECT_FALSE(again.ok());
  EXPECT_EQ(e.code, GIT_EEXISTS);
  EXPECT_NE(again.error().message.find("code=Exists (-4)"), std::string::npos) << again.error().message;
  // On a git command line such a name would be read as an option.
  EXPECT_EQ(add_remote(opened->get(), "-u", "https://x").error().message, "remote name must not begin with \"-\"");

  // `git config` stores the value as given. Untrimmed, this URL would print with a leading blank
  // and two line feeds, its own and git's.
  git(repo, {"config", "remote.up.url", " https://example.test/up.git\n"});
  git(repo, {"config", "remote.up.pushurl", "\thttps://example.test/push.git "});
  git(repo, {"config", "remote.clean.url", "https://example.test/clean.git"});
  auto before = fs::last_write_time(repo / ".git" / "config");
  // Reopen so libgit2 sees the configuration git just wrote.
  auto fresh = open_repository(repo);
  ASSERT_TRUE(normalize_cli_remote_urls_in_repo(fresh->get()).ok());
  EXPECT_EQ(git(repo, {"config", "--get", "remote.up.url"}), "https://example.test/up.git\n");
  EXPECT_EQ(git(repo, {"config", "--get", "remote.up.pushurl"}), "https://example.test/push.git\n");
  EXPECT_EQ(git(repo, {"config", "--get", "remote.clean.url"}), "https://example.test/clean.git\n");
  // `--get-url` prints the URL git would use for this remote without contacting it.
  EXPECT_EQ(git(repo, {"ls-remote", "--get-url", "up"}), "https://example.test/up.git\n");
  // Clean URLs only: the configuration file is not rewritten.
  before = fs::last_write_time(repo / ".git" / "config");
  // The second run finds the URLs already trimmed and must write nothing; even a rewrite with
  // equal content would move the file time.
  ASSERT_TRUE(normalize_cli_remote_urls_in_repo(fresh->get()).ok());
  EXPECT_EQ(fs::last_write_time(repo / ".git" / "config"), before);
}

}  // namespace

namespace {

TEST(Libgit2Open, RepositoriesWithGitsExtensionsOpen) {
  TempDir tmp;
  fs::path repo = tmp.path / "repo";
  init_repo(repo);
  // From format version 1 on, a reader has to refuse extensions it does not know, so the open
  // succeeds only when libgit2 accepts both names set below.
  git(repo, {"config", "core.repositoryformatversion", "1"});
  git(repo, {"config", "extensions.worktreeConfig", "true"});
  git(repo, {"config", "extensions.partialClone", "origin"});
  auto opened = open_repository(repo);
  EXPECT_TRUE(opened.ok()) << opened.error().message;
  // No search upwards: a folder inside the working tree is not the repository.
  fs::create_directories(repo / "sub");
  Libgit2Error e;
  // An open that searched the parents would find repo/.git from here and succeed.
  EXPECT_FALSE(open_repository(repo / "sub", &e).ok());
  EXPECT_EQ(e.code, GIT_ENOTFOUND);
}

}  // namespace
