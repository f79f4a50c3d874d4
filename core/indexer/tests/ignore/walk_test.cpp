// The initial listing against git's own view of the same tree, plus the rules git cannot check
// (".ignore" files and folders without a repository).
#include "ignore/walk.h"

#include <gtest/gtest.h>

#include "ignore/rules.h"
#include "support/fixture.h"

namespace ostrel::indexer::ignore {
namespace {

using namespace ostrel::indexer::testing;

TEST(GlobMatch, FollowsGitignorePathRules) {
  struct Case {
    const char* pattern;
    const char* text;
    bool match;
  } cases[] = {
      {"*.log", "a.log", true},    {"*.log", "dir/a.log", false}, {"a/*/c", "a/b/c", true},
      {"a/*/c", "a/b/x/c", false}, {"a/**/c", "a/c", true},       {"a/**/c", "a/b/x/c", true},
      {"**/foo", "x/y/foo", true}, {"**/foo", "foo", true},       {"a/**", "a/b/c", true},
      {"?.txt", "ab.txt", false},  {"[a-c].md", "b.md", true},    {"[!a-c].md", "b.md", false},
      {"\\*.md", "*.md", true},    {"\\*.md", "x.md", false},     {"a?c", "a/c", false},
  };
  for (const auto& c : cases) EXPECT_EQ(glob_match(c.pattern, c.text), c.match) << c.pattern << " vs " << c.text;
}

TEST(RuleSet, LastMatchWinsAndFolderRulesNeedFolders) {
  RuleSet set("/r");
  // keep.log matches both "*.log" and "!keep.log", and the later rule decides, so swapping the two
  // would turn its verdict into kIgnore.
  set.add_text("*.log\n!keep.log\nbuild/\n/top.txt\n# comment\n\\#hash\n");
  EXPECT_EQ(set.match("/r/x.log", false), Verdict::kIgnore);
  EXPECT_EQ(set.match("/r/sub/keep.log", false), Verdict::kWhitelist);
  // The flag says whether the path is a folder. The same path gives kNone as a file, because the
  // trailing slash limits "build/" to folders.
  EXPECT_EQ(set.match("/r/sub/build", true), Verdict::kIgnore);
  EXPECT_EQ(set.match("/r/sub/build", false), Verdict::kNone);
  EXPECT_EQ(set.match("/r/top.txt", false), Verdict::kIgnore);
  EXPECT_EQ(set.match("/r/sub/top.txt", false), Verdict::kNone);
  // The backslash makes the hash part of the name; without it the line would be dropped like "#
  // comment".
  EXPECT_EQ(set.match("/r/#hash", false), Verdict::kIgnore);
  EXPECT_EQ(set.match("/other/x.log", false), Verdict::kNone);
}

// Plain names and "*suffix" rules take a short way round the glob matcher; they must decide
// exactly as it does.
TEST(RuleSet, ShortcutShapesDecideAsTheGlobMatcher) {
  // Several patterns only look like the short shapes: "\\*.md" starts with an escaped star,
  // "*.[ch]" ends in a class and "**.o" has two stars. Treating one of them as a plain suffix
  // would make it differ from glob_match.
  const char* patterns[] = {"tags", "*.o", "*", "**.o", "cscope*", "\\*.md", "a?c", "*.[ch]", "*o", ".o"};
  const char* names[] = {"tags",    "xtags", "a.o",  ".o",  "o",   "a.o.c", "cscope.out",
                         "xcscope", "*.md",  "x.md", "abc", "a.c", "a.h",   ""};
  for (const char* p : patterns) {
    RuleSet set("/r");
    set.add_text(p);
    for (const char* n : names) {
      // An empty name would leave "/r/sub/", which has no last component to judge.
      if (!*n) continue;
      bool ignored = set.match(std::string("/r/sub/") + n, false) == Verdict::kIgnore;
      EXPECT_EQ(ignored, glob_match(p, n)) << p << " vs " << n;
    }
  }
  RuleSet anchored("/r");
  anchored.add_text("/git-am\n/doc/*.html\n");
  // A slash at the start or in the middle ties a rule to the root of the set, so neither rule may
  // be tried against the file name alone.
  EXPECT_EQ(anchored.match("/r/git-am", false), Verdict::kIgnore);
  EXPECT_EQ(anchored.match("/r/sub/git-am", false), Verdict::kNone);
  EXPECT_EQ(anchored.match("/r/doc/a.html", false), Verdict::kIgnore);
  EXPECT_EQ(anchored.match("/r/doc/x/a.html", false), Verdict::kNone);
}

TEST(CollectRepoEntries, AgreesWithGitOnTheIgnoreStack) {
  TempDir tmp;
  fs::path repo = tmp.path / "repo";
  fs::create_directories(repo);
  git(repo, {"init", "-q"});
  write_file(repo / ".gitignore", "*.log\n!keep.log\nbuild/\n/rooted.txt\n");
  write_file(repo / "a.txt", "a");
  write_file(repo / "x.log", "x");
  write_file(repo / "keep.log", "k");
  write_file(repo / "rooted.txt", "r");
  write_file(repo / ".env", "hidden");
  write_file(repo / "build/out.bin", "b");
  // "/rooted.txt" is tied to the repository root, so this file of the same name stays listed.
  write_file(repo / "src/rooted.txt", "nested rooted");
  write_file(repo / "src/.gitignore", "gen/\n*.tmp\n!important.tmp\n");
  write_file(repo / "src/gen/g.c", "g");
  write_file(repo / "src/a.tmp", "t");
  write_file(repo / "src/important.tmp", "i");
  write_file(repo / "src/deep/er/leaf.c", "l");
  write_file(repo / "excluded.dat", "e");
  // Comes after "git init", which creates .git, and is a rule source of its own beside the
  // .gitignore files.
  write_file(repo / ".git/info/exclude", "*.dat\n");
  write_file(tmp.path / "global-ignore", "*.bak\n");
  git(repo, {"config", "core.excludesFile", (tmp.path / "global-ignore").string()});
  write_file(repo / "old.bak", "b");
  // git lists files and not folders, so an empty folder must add nothing to the walk.
  fs::create_directories(repo / "empty");
  fs::create_symlink(repo / "a.txt", repo / "link-to-file");
  fs::create_symlink(repo / "src", repo / "link-to-dir");
  write_file(repo / ".gitattributes", "*.bin binary\n");
  // Tracked files that rules match stay listed; untracked ones beside them in an ignored folder do not.
  write_file(repo / "build/stray.bin", "s");
  // The walk has to reach this tracked file although "gen/" ignores a folder above it, and still
  // leave out src/gen/g.c.
  write_file(repo / "src/gen/deep/kept.c", "k");
  git(repo, {"add", "a.txt", ".gitignore", ".gitattributes"});
  // Without -f git refuses to add paths that its rules ignore.
  git(repo, {"add", "-f", "x.log", "build/out.bin", "src/gen/deep/kept.c"});
  git(repo, {"commit", "-qm", "one"});
  git(repo, {"gc", "-q"});
  write_file(repo / "later.txt", "loose objects below .git");
  git(repo, {"add", "later.txt"});

  // -c gives the tracked files, including those that rules match, and -o with --exclude-standard
  // adds the untracked ones that no rule ignores.
  auto expected = lines(git(repo, {"ls-files", "-co", "--exclude-standard"}));
  // git lists links as paths; the walk does not follow or list them.
  std::erase_if(expected, [](const std::string& p) { return p.rfind("link-to-", 0) == 0; });
  // Guards the oracle: if the ignored but tracked file were missing here, the comparison below
  // would pass without testing that case.
  ASSERT_NE(std::find(expected.begin(), expected.end(), "build/out.bin"), expected.end());

  auto got = collect_repo_entries(repo);
  EXPECT_EQ(sorted(got), sorted(expected));
  for (const auto& p : got) EXPECT_NE(p.rfind(".git/", 0), 0u) << p;
}

TEST(CollectRepoEntries, IgnoreFilesApplyEverywhereGitignoreOnlyInRepositories) {
  TempDir tmp;
  fs::path plain = tmp.path / "plain";
  write_file(plain / ".gitignore", "*.txt\n");
  write_file(plain / ".ignore", "*.md\n");
  write_file(plain / "a.txt", "a");
  write_file(plain / "b.md", "b");
  write_file(plain / "c.c", "c");
  // Without a repository the .gitignore is just a file, so a.txt stays, while .ignore still
  // removes b.md.
  EXPECT_EQ(sorted(collect_repo_entries(plain)), sorted({".gitignore", ".ignore", "a.txt", "c.c"}));

  // Rules of the folders above the root still apply to it.
  fs::path repo = tmp.path / "repo";
  fs::create_directories(repo);
  git(repo, {"init", "-q"});
  write_file(repo / ".gitignore", "*.o\n");
  write_file(repo / "sub/.ignore", "!keep.o\n");
  write_file(repo / "sub/a.o", "a");
  write_file(repo / "sub/keep.o", "k");
  write_file(repo / "sub/a.c", "c");
  // "*.o" comes from the folder above the walked root and removes a.o; the nearer "!keep.o"
  // overrides it for keep.o.
  EXPECT_EQ(sorted(collect_repo_entries(repo / "sub")), sorted({".ignore", "a.c", "keep.o"}));
}

TEST(CollectRepoEntries, SkipsNamesThatAreNotUtf8AndDanglingLinks) {
  TempDir tmp;
  write_file(tmp.path / "ok.txt", "o");
  // The byte 0xff cannot occur in valid UTF-8.
  write_file(tmp.path / "bad\xff.txt", "b");
  fs::create_symlink(tmp.path / "nowhere", tmp.path / "dangling");
  write_file(tmp.path / "file-not-folder", "f");
  EXPECT_EQ(sorted(collect_repo_entries(tmp.path)), sorted({"file-not-folder", "ok.txt"}));
  EXPECT_TRUE(collect_repo_entries(tmp.path / "file-not-folder").empty());
}

TEST(CollectRepoEntries, MissingRootGivesNothing) {
  TempDir tmp;
  EXPECT_TRUE(collect_repo_entries(tmp.path / "nope").empty());
}

}  // namespace
}  // namespace ostrel::indexer::ignore
