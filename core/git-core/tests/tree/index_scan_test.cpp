// The fast index scan against indexes git writes (versions 2, 3 and 4).
#include <gtest/gtest.h>

#include <map>

#include "tree/index_scan.h"
#include "tests/support/fixture.h"

namespace ostrel::git_core::tree {
namespace {

using namespace testing;
namespace fs = std::filesystem;

// A scan that gives up is recorded as a failure but does not stop the test; the caller then gets
// an empty map, the same value as for a folder with no entries.
std::map<std::string, bool> scan(const fs::path& repo, const std::string& prefix) {
  auto r = scan_git_index_fast(repo, prefix);
  EXPECT_TRUE(r) << "scan gave up";
  std::map<std::string, bool> out;
  if (r) {
    for (auto& e : *r) out[e.name] = e.is_dir;
  }
  return out;
}

// The files are staged, not committed, since the scan reads only the index. "srcx/z" shares its
// first letters with "src" to catch a prefix match that ignores the slash, and "caf\xe9" is not
// valid UTF-8.
void seed(const fs::path& repo) {
  init_repo(repo);
  for (const char* f : {"src/a.rs", "src/lib/x.rs", "src/lib/y.rs", "srcx/z", "top.txt", "caf\xe9"})
    write(repo / f, "x\n");
  git(repo, {"add", "."});
}

TEST(FastIndexScan, NamesDirectlyBelowAFolder) {
  TempDir dir;
  seed(dir.path);
  EXPECT_EQ(scan(dir.path, "src"), (std::map<std::string, bool>{{"a.rs", false}, {"lib", true}}));
  EXPECT_EQ(scan(dir.path, "src/lib"), (std::map<std::string, bool>{{"x.rs", false}, {"y.rs", false}}));
  // The lone byte E9 comes back as U+FFFD, whose UTF-8 bytes are EF BF BD.
  EXPECT_EQ(scan(dir.path, ""), (std::map<std::string, bool>{
                                    {"caf\xef\xbf\xbd", false}, {"src", true}, {"srcx", true}, {"top.txt", false}}));
  EXPECT_TRUE(scan(dir.path, "top.txt").empty()) << "a file named like the prefix is not below it";
}

TEST(FastIndexScan, VersionThreeWithExtendedFlagsListsTheSameNames) {
  TempDir dir;
  seed(dir.path);
  auto v2 = scan(dir.path, "src");
  write(dir.path / "src/intent.rs", "i\n");
  git(dir.path, {"add", "-N", "src/intent.rs"});  // intent-to-add sets the extended flag (version 3)
  git(dir.path, {"update-index", "--skip-worktree", "src/a.rs"});
  // An intent-to-add entry has no staged content yet, but its name still counts as a file in the
  // folder.
  v2["intent.rs"] = false;
  EXPECT_EQ(scan(dir.path, "src"), v2);
}

TEST(FastIndexScan, ReadsPastANameOfMoreThan4095Bytes) {
  // Such a name's length field is full and the name ends at its NUL; read by the field, every
  // entry after it came out of the wrong bytes.
  TempDir dir;
  seed(dir.path);
  std::string deep = "long";
  while (deep.size() < 4200) deep += "/" + std::string(200, 'd');
  const std::string blob = trimmed(git(dir.path, {"hash-object", "-w", "src/a.rs"}));
  // The name grows from 4 bytes by 201 a round to 4,225, and "/f" makes it 4,227. --cacheinfo
  // records it without a file on disk, where so long a path could not be opened in one call.
  git(dir.path, {"update-index", "--add", "--cacheinfo", "100644," + blob + "," + deep + "/f"});
  EXPECT_EQ(scan(dir.path, ""),
            (std::map<std::string, bool>{
                {"caf\xef\xbf\xbd", false}, {"long", true}, {"src", true}, {"srcx", true}, {"top.txt", false}}));
  EXPECT_EQ(scan(dir.path, "src/lib"), (std::map<std::string, bool>{{"x.rs", false}, {"y.rs", false}}));
}

TEST(FastIndexScan, GivesUpOnWhatItDoesNotRead) {
  TempDir dir;
  seed(dir.path / "v4");
  git(dir.path / "v4", {"update-index", "--index-version", "4"});
  EXPECT_FALSE(scan_git_index_fast(dir.path / "v4", ""));
  init_repo(dir.path / "empty");
  EXPECT_FALSE(scan_git_index_fast(dir.path / "empty", "")) << "no index file yet";
  commit_file(dir.path / "empty", "f", "x");
  // This leaves an index file with no entries, which must give an empty list and not the "gave up"
  // result of a missing file.
  git(dir.path / "empty", {"rm", "-q", "--cached", "f"});
  auto none = scan_git_index_fast(dir.path / "empty", "");
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  // With ".git" being a file, "<repo>/.git/index" cannot be opened, and the scan does not follow
  // the "gitdir:" line.
  write(dir.path / "linked/.git", "gitdir: /elsewhere\n");
  EXPECT_FALSE(scan_git_index_fast(dir.path / "linked", ""));
}

}  // namespace
}  // namespace ostrel::git_core::tree
