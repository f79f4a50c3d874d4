// The registry lookup of the commands that work on a repository's folder themselves.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>

#include "commands/repo_path.h"
#include "ostrel/common/testing/temp_dir.h"

namespace ostrel::desktop::commands {
namespace {

// Points OSTREL_RUN_DIR at a fresh folder for one test and puts the old value back.
struct RunDirFixture : ::testing::Test {
  testing::TempDir dir;
  std::filesystem::path run_dir = dir.path / "run";
  std::string saved;
  bool had = false;

  void SetUp() override {
    if (const char* old = getenv("OSTREL_RUN_DIR")) {
      had = true;
      saved = old;
    }
    setenv("OSTREL_RUN_DIR", run_dir.c_str(), 1);
  }
  void TearDown() override {
    if (had) setenv("OSTREL_RUN_DIR", saved.c_str(), 1);
    else unsetenv("OSTREL_RUN_DIR");
  }
  void write_entry(const std::string& id, const std::string& content) {
    std::filesystem::create_directories(run_dir / "repos");
    std::ofstream(run_dir / "repos" / (id + ".path"), std::ios::binary) << content;
  }
};

using RepoPathLookup = RunDirFixture;

TEST_F(RepoPathLookup, TrimsTheEntryAndCreatesTheRunDirectory) {
  EXPECT_FALSE(repo_path_from_registry("abc").ok());
  EXPECT_TRUE(std::filesystem::is_directory(run_dir));  // made by the lookup itself
  write_entry("abc", "  /home/u/repo\n");
  auto path = repo_path_from_registry("abc");
  ASSERT_TRUE(path.ok()) << path.error().message;
  EXPECT_EQ(*path, "/home/u/repo");
}

TEST_F(RepoPathLookup, RefusalsAndTheirTexts) {
  write_entry("blank", " \n\t\n");
  write_entry("abc", "/home/u/repo");
  write_entry("latin1", "/home/u/caf\xe9");
  std::filesystem::create_directories(run_dir / "repos" / "folder.path");
  // A file outside the registry that a traversing id would reach.
  std::ofstream(run_dir / "outside.path") << "/etc";
  struct Case {
    std::string id;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"blank", "Repository path is empty"},
      {"missing", "Repository path not found in registry"},
      {" abc", "Repository path not found in registry"},
      {"abc ", "Repository path not found in registry"},
      {"../outside", "Repository path not found in registry"},
      {"/abc", "Repository path not found in registry"},
      {"", "Repository path not found in registry"},
      {"folder", "Is a directory"},
      {"latin1", "stream did not contain valid UTF-8"},
  };
  for (const auto& c : cases) {
    auto result = repo_path_from_registry(c.id);
    ASSERT_FALSE(result.ok()) << c.id;
    EXPECT_EQ(result.error().message, c.expected) << c.id;
  }
}

}  // namespace
}  // namespace ostrel::desktop::commands
