// The outline read straight from the index file against its oracles: libgit2's own reading (can it
// read this index at all) and `git ls-files` (which entries are attribute files and gitlinks).
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "base/libgit2.h"
#include "status/index_tree.h"
#include "tests/support/fixture.h"

namespace ostrel::git_core::status {
namespace {

using namespace testing;
namespace fs = std::filesystem;

// A repository that does not open and an index that does not parse both count as unreadable. The
// error libgit2 keeps for the thread is cleared so that a failed read leaves nothing behind for
// later calls, and the index is freed only when the read handed one out.
bool libgit2_reads_the_index(const fs::path& repo) {
  auto opened = open_repository(repo.string());
  if (!opened) return false;
  git_index* index = nullptr;
  const bool read = git_repository_index(&index, opened->get()) == 0;
  git_error_clear();
  if (read) git_index_free(index);
  return read;
}

std::set<std::string> attribute_files_git_lists(const fs::path& repo) {
  std::set<std::string> out;
  std::string all = git(repo, {"ls-files", "-z"});
  for (std::size_t pos = 0; pos < all.size();) {
    std::size_t end = all.find('\0', pos);
    std::string path = all.substr(pos, end - pos);
    pos = end + 1;
    // The slash in the suffix matters: "a/not.gitattributes" ends with the same letters but is no
    // attribute file.
    if (path == ".gitattributes" || path.ends_with("/.gitattributes")) out.insert(path);
  }
  return out;
}

// Paths of the gitlinks git lists, in its order.
std::vector<std::string> gitlinks_git_lists(const fs::path& repo) {
  std::vector<std::string> out;
  std::string all = git(repo, {"ls-files", "--stage", "-z"});
  for (std::size_t pos = 0; pos < all.size();) {
    std::size_t end = all.find('\0', pos);
    std::string rec = all.substr(pos, end - pos);
    pos = end + 1;
    // A record is mode, object id and stage, then a tab and the path; mode 160000 marks a gitlink.
    // Cutting at the first tab keeps any further tab as part of the path.
    if (rec.starts_with("160000 ")) out.push_back(rec.substr(rec.find('\t') + 1));
  }
  return out;
}

// Being outlined is not the same as being readable: an outline can exist and still report that
// libgit2 cannot read the index.
struct OutlineCase {
  const char* name;
  std::function<void(const fs::path&)> setup;
  bool outlined = true;  // false: the outline declines and libgit2 is asked instead
};

void commit_attribute_files(const fs::path& r) {
  commit_file(r, ".gitattributes", "*.bin binary\n");
  commit_file(r, "a/b/.gitattributes", "*.txt -diff\n");
  // A near miss that must stay out of the attribute files.
  commit_file(r, "a/not.gitattributes", "x\n");
  commit_file(r, "a/b/c.txt", "1\n");
  // The path is 200 + 1 + 200 = 401 bytes, so its length does not fit in one byte.
  commit_file(r, std::string(200, 'l') + "/" + std::string(200, 'n'), "long name\n");
  // Gitlinks with no submodule behind them: the index holds them all the same.
  const std::string head = git(r, {"rev-parse", "HEAD"}).substr(0, 40);
  // One link lies in a folder and one at the top level, and they are added in index order, which
  // the later comparison relies on git to list.
  for (const char* link : {"mods/one", "z-last"})
    git(r, {"update-index", "--add", "--cacheinfo", "160000," + head + "," + link});
  git(r, {"commit", "-q", "-m", "gitlinks"});
}

const std::vector<OutlineCase>& outline_cases() {
  static const std::vector<OutlineCase> all = {
      {"plain", commit_attribute_files},
      {"staged_attribute_file_and_conflict",
       [](const fs::path& r) {
         commit_attribute_files(r);
         write(r / "new/.gitattributes", "*.c text\n");
         git(r, {"add", "new/.gitattributes"});
         git(r, {"checkout", "-q", "-b", "side"});
         commit_file(r, "a/b/c.txt", "side\n");
         git(r, {"checkout", "-q", "main"});
         commit_file(r, "a/b/c.txt", "main\n");
         // Both branches rewrote the only line of a/b/c.txt, so this merge stops with a conflict
         // and exits with an error, as intended. The index then holds that path once per stage
         // instead of once.
         run({"git", "merge", "-q", "side"}, r);
       }},
      {"split_index",
       [](const fs::path& r) {
         commit_attribute_files(r);
         // Entries move to a shared index file, and .git/index only refers to it.
         git(r, {"update-index", "--split-index"});
       }},
      {"sparse_index",
       [](const fs::path& r) {
         commit_attribute_files(r);
         // Folders outside "a" may now be held as one entry each, in place of the files below
         // them.
         git(r, {"sparse-checkout", "set", "--cone", "--sparse-index", "a"});
       }},
      {"index_version_4",
       [](const fs::path& r) {
         commit_attribute_files(r);
         // Version 4 shortens each path against the one before it; the outline is expected to
         // decline this format.
         git(r, {"update-index", "--index-version", "4"});
       },
       false},
      {"no_index", [](const fs::path&) {}, false},
  };
  return all;
}

class IndexOutlineAgainstOracles : public ::testing::TestWithParam<OutlineCase> {};

TEST_P(IndexOutlineAgainstOracles, ReadabilityAttributeFilesAndGitlinksMatch) {
  TempDir dir;
  fs::path repo = dir.path / "repo";
  init_repo(repo);
  GetParam().setup(repo);
  auto outline = read_index_outline(repo / ".git" / "index");
  ASSERT_EQ(outline.has_value(), GetParam().outlined);
  // A declined outline leaves nothing to compare.
  if (!outline) return;
  EXPECT_EQ(outline->readable, libgit2_reads_the_index(repo));
  // The lists are compared only for an index libgit2 can read; otherwise agreeing that it is
  // unreadable is enough.
  if (outline->readable) {
    // Attribute files are compared as sets, so order and repeats do not matter, while gitlinks
    // must match git's order exactly.
    EXPECT_EQ(std::set<std::string>(outline->attribute_files.begin(), outline->attribute_files.end()),
              attribute_files_git_lists(repo));
    EXPECT_EQ(outline->gitlinks, gitlinks_git_lists(repo));
  }
}

TEST(IndexOutline, DamagedFileIsNotOutlined) {
  TempDir dir;
  fs::path repo = dir.path / "repo";
  init_repo(repo);
  commit_attribute_files(repo);
  std::string bytes = slurp(repo / ".git" / "index");
  // The cuts leave 11 bytes, one short of the 12-byte header; half the file; and everything but
  // the 20-byte checksum and one byte before it. Each copy is cut from the bytes read at the start
  // and written outside the repository, so the rounds do not affect each other.
  for (std::size_t cut : {std::size_t{11}, bytes.size() / 2, bytes.size() - 21}) {
    write(dir.path / "index", bytes.substr(0, cut));
    EXPECT_FALSE(read_index_outline(dir.path / "index")) << cut;
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, IndexOutlineAgainstOracles, ::testing::ValuesIn(outline_cases()),
                         [](const ::testing::TestParamInfo<OutlineCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace ostrel::git_core::status
