/*
 * Checks how a repository id maps to files under a run folder, how the path registered for an id
 * is read back, and how an id is found again from its path. Both file-name functions refuse the
 * ids that the id rule refuses, and reading such an id reports it as not found. The reading and
 * lookup tests each build a temporary run folder whose entries are repos/<id>.path, so they share
 * no state.
 */
#include "ostrel/formats/repo_registry.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "ostrel/common/testing/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// An ofstream creates no folders, so the parents are made first. The stream is a temporary, so the
// file is closed before the next statement reads it.
void write(const fs::path& file, const std::string& content) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << content;
}

TEST(RepoRegistry, TheOneIdRule) {
  // The explicit length 3 keeps the NUL inside the last id; a plain literal would shrink to "a".
  for (const std::string& id :
       std::vector<std::string>{"", ".", "..", "a/b", "/", "a\\b", "\\", std::string("a\0b", 3)}) {
    EXPECT_FALSE(ostrel::formats::is_usable_repo_id(id)) << id;
    EXPECT_FALSE(ostrel::formats::repo_registry_file("/run", id)) << id;
    EXPECT_FALSE(ostrel::formats::repo_file("/run", "sparse_profiles", id, ".json")) << id;
  }
  for (std::string id : {"3f2b0c1e-8d4a-4b61-9a55-0c2f4e6d8a10", "...", ".a", "a b"}) {
    EXPECT_TRUE(ostrel::formats::is_usable_repo_id(id)) << id;
  }
  EXPECT_EQ(*ostrel::formats::repo_registry_file("/run", "r1"), fs::path("/run/repos/r1.path"));
  EXPECT_EQ(*ostrel::formats::repo_file("/run", "indexer", "r1", ".json"), fs::path("/run/indexer/r1.json"));
}

TEST(RepoRegistry, ReadsTheRegisteredPathOrSaysWhyNot) {
  ostrel::testing::TempDir tmp;
  const fs::path run = tmp.path / "run";
  const fs::path repos = run / "repos";
  write(repos / "plain.path", "/home/u/work");
  // The bytes C2 A0 are a no-break space in UTF-8, so trimming has to know Unicode white space,
  // not just ASCII.
  write(repos / "padded.path", " \n/home/u/work\xC2\xA0\n");
  write(repos / "blank.path", " \n\t");
  write(repos / "bytes.path", "/home/\xFF");
  fs::create_directories(repos / "folder.path");

  auto r = ostrel::formats::read_repo_registry(run, "plain");
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_EQ(*r, fs::path("/home/u/work"));
  r = ostrel::formats::read_repo_registry(run, "padded");
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_EQ(*r, fs::path("/home/u/work"));

  struct Case {
    const char* id;
    std::string message;  // prefix
  };
  // An unusable id is reported by the id itself, the other cases by the file's full path; all
  // share one error code.
  for (const Case& c : std::vector<Case>{
           {"..", "registry entry for .. not found: No such file or directory"},
           {"a\\b", "registry entry for a\\b not found: No such file or directory"},
           {"missing", "failed to read " + (repos / "missing.path").string() + ": No such file or directory"},
           {"folder", "failed to read " + (repos / "folder.path").string() + ": Is a directory"},
           {"blank", "registry file " + (repos / "blank.path").string() + " is empty"},
           {"bytes", "registry file " + (repos / "bytes.path").string() + " is not UTF-8"},
       }) {
    auto miss = ostrel::formats::read_repo_registry(run, c.id);
    ASSERT_FALSE(miss.ok()) << c.id;
    EXPECT_EQ(miss.error().code, ostrel::ErrorCode::kNotFound) << c.id;
    EXPECT_TRUE(miss.error().message.starts_with(c.message)) << c.id << ": " << miss.error().message;
  }
}

TEST(RepoRegistry, FindsTheSmallestIdHoldingAPath) {
  ostrel::testing::TempDir tmp;
  const fs::path run = tmp.path / "run";
  EXPECT_FALSE(ostrel::formats::find_registered_repo_id(run, "/w"));  // no registry yet
  write(run / "repos" / "b.path", "/w\n");
  write(run / "repos" / "a.path", "/w");
  write(run / "repos" / "c.path", "/other");
  write(run / "repos" / "d.txt", "/w");
  // "b" was written first, so "a" shows that the id decides and not the order of creation.
  EXPECT_EQ(ostrel::formats::find_registered_repo_id(run, "/w"), "a");
  EXPECT_EQ(ostrel::formats::find_registered_repo_id(run, "/other"), "c");
  EXPECT_FALSE(ostrel::formats::find_registered_repo_id(run, "/none"));
}

}  // namespace
