// The patch of a working-tree file in a repository whose configuration names filter programs: git
// reads the file through no program of the repository's, and the patch is the one of a twin
// without that configuration.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "ostrel/common/process.h"
#include "ostrel/common/testing/canary.h"
#include "ostrel/common/testing/temp_dir.h"
#include "text/git_patch.h"

namespace ostrel::diff_engine::text {
namespace {

namespace fs = std::filesystem;

// The temporary stream closes at the end of the statement, so the content is written out before
// the next git command runs.
void put_file(const fs::path& file, const std::string& content) { std::ofstream(file, std::ios::binary) << content; }

// The identity comes with the command, so commits work without any user configuration. The
// function returns void because ASSERT_EQ needs that.
void git_in(const fs::path& cwd, std::vector<std::string> args) {
  ProcessRun run;
  run.argv = {"git", "-c", "user.name=T", "-c", "user.email=t@example.com"};
  run.argv.insert(run.argv.end(), args.begin(), args.end());
  run.cwd = cwd;
  auto r = run_process(run);
  ASSERT_EQ(r.exit_code, 0) << args[0] << ": " << r.err;
}

TEST(PatchOfAHostileRepository, ReadsTheWorkingTreeThroughNoRepositoryProgram) {
  ostrel::testing::TempDir dir;
  const auto [canary, marker] = ostrel::testing::make_canary(dir.path);
  const std::vector<std::vector<std::pair<std::string, std::string>>> cases = {
      {{"filter.hostile.clean", canary.string()}},
      {{"filter.hostile.process", canary.string()}},
      {{"filter.hostile.clean", canary.string()}, {"filter.hostile.required", "true"}},
  };
  // Counts across cases and twins, so the three cases use r0 to r5 and no repository is reused.
  int n = 0;
  for (const auto& config : cases) {
    std::string patches[2];
    // Pass 0 builds the plain twin and pass 1 the one with filter settings; both name the filter
    // in .gitattributes, which does nothing until a driver is configured.
    for (int hostile = 0; hostile < 2; ++hostile) {
      const fs::path repo = dir.path / ("r" + std::to_string(n++));
      fs::create_directories(repo);
      git_in(repo, {"init", "-q", "-b", "main"});
      put_file(repo / ".gitattributes", "*.txt filter=hostile\n");
      put_file(repo / "a.txt", "one\n");
      git_in(repo, {"add", "."});
      git_in(repo, {"commit", "-q", "-m", "one"});
      put_file(repo / "a.txt", "two\n");
      // The settings come after the commit, so add and commit cannot start the program and a
      // marker can only stem from what follows.
      if (hostile)
        for (const auto& [key, value] : config) git_in(repo, {"config", key, value});
      auto patch = git_patch(repo.string(), "a.txt", std::nullopt, "HEAD", "");
      ASSERT_TRUE(patch.ok()) << patch.error().message;
      patches[hostile] = *patch;
    }
    EXPECT_FALSE(fs::exists(marker)) << config[0].first;
    // A marker left by one case must not count against the next.
    fs::remove(marker);
    EXPECT_EQ(patches[1], patches[0]) << config[0].first;
    // Two empty patches would also be equal, so the changed line itself is looked for.
    EXPECT_NE(patches[1].find("+two\n"), std::string::npos) << patches[1];
  }
}

}  // namespace
}  // namespace ostrel::diff_engine::text
