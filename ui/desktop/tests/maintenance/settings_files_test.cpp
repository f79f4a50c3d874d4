// The run-directory helpers on their own: profile order, and the id rule that keeps every helper
// inside its folder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "commands/settings_files.h"

namespace ostrel::desktop::commands {
namespace {

using partial::PartialUiConfig;
using sparse::UiSparseProfilePayload;

namespace fs = std::filesystem;

// Points the run directory at a fresh folder for one test.
class SettingsRunDir : public ::testing::Test {
 protected:
  void SetUp() override {
    // The old value is copied at once, because the setenv below may invalidate the pointer getenv
    // returned; an empty saved_ tells TearDown that the variable was not set.
    if (const char* old = std::getenv("OSTREL_RUN_DIR")) saved_ = old;
    run_ = fs::temp_directory_path() / ("settings-files-" + std::to_string(::getpid()));
    // This clears what an earlier process with the same pid may have left; the folder itself is
    // not created here.
    fs::remove_all(run_);
    ::setenv("OSTREL_RUN_DIR", run_.c_str(), 1);
  }
  void TearDown() override {
    if (saved_) ::setenv("OSTREL_RUN_DIR", saved_->c_str(), 1);
    else ::unsetenv("OSTREL_RUN_DIR");
    fs::remove_all(run_);
  }
  fs::path run_;
  std::optional<std::string> saved_;
};

TEST(SettingsProfiles, NamesSortByTheirLowerCaseForms) {
  std::vector<UiSparseProfilePayload> profiles;
  // Plain byte order would put the \xC3\x89 name before the \xC3\xA9 one; lower-cased, both start
  // alike and c sorts before s. The literal is split because \xA9c would be read as one longer hex
  // escape.
  for (const char* name : {"beta", "\xC3\x89sprit", "Alpha",
                           "\xC3\xA9"
                           "clair",
                           "alpha2"})
    profiles.push_back({name, {}, {}, true});
  sort_profiles_by_name(profiles);
  std::vector<std::string> names;
  for (const auto& p : profiles) names.push_back(p.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "alpha2", "beta",
                                             "\xC3\xA9"
                                             "clair",
                                             "\xC3\x89sprit"}));
}

TEST_F(SettingsRunDir, IdsThatAreNoPlainFileNameTouchNothing) {
  // The explicit length keeps the embedded NUL; built from a plain C string, that id would end as
  // "a", an ordinary file name.
  for (const std::string& id : std::vector<std::string>{"a/b", "..", ".", "", "a\\b", std::string("a\0b", 3)}) {
    EXPECT_FALSE(read_partial_config(id)) << id;
    EXPECT_FALSE(persist_partial_config(id, {"origin", "blob:none", false})) << id;
    EXPECT_FALSE(read_ui_sparse_profiles(id)) << id;
    EXPECT_FALSE(persist_ui_sparse_profile(id, {"n", {}, {}, true})) << id;
    EXPECT_FALSE(delete_ui_sparse_profile(id, "n")) << id;
    auto status = read_maintenance_status(id);
    ASSERT_FALSE(status) << id;
    EXPECT_EQ(status.error().message, kRepoIdNotFileName);
  }
  // No folder may appear even for the refused writes, so the id has to be checked before any
  // directory is made.
  EXPECT_FALSE(fs::exists(run_ / "ui_partial_configs"));
  EXPECT_FALSE(fs::exists(run_ / "ui_sparse_profiles"));
  EXPECT_FALSE(fs::exists(run_ / "maintenance_status"));
}

TEST_F(SettingsRunDir, OverlappingSavesOfOneFileLoseNoProfile) {
  std::vector<std::thread> savers;
  for (int i = 0; i < 8; ++i)
    savers.emplace_back([i] {
      // The names are all distinct, so 8 threads times 10 saves must leave 80 profiles; a
      // read-and-rewrite without mutual exclusion would drop some.
      for (int k = 0; k < 10; ++k)
        ASSERT_TRUE(
            persist_ui_sparse_profile("repo", {"p" + std::to_string(i) + "-" + std::to_string(k), {"x"}, {}, true}));
    });
  for (auto& t : savers) t.join();
  auto profiles = read_ui_sparse_profiles("repo");
  ASSERT_TRUE(profiles) << profiles.error().message;
  EXPECT_EQ(profiles->size(), 80u);
}

}  // namespace
}  // namespace ostrel::desktop::commands
