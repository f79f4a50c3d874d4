// A gtest fixture for tests that need one repository with a commit and the service context.
#pragma once

#include <gtest/gtest.h>

#include "tests/support/fixture.h"

namespace ostrel::git_core::testing {

// A repository with one commit ("a.txt") and a service context whose run directory ("run") sits beside it.
struct CommittedRepoTest : ::testing::Test {
  TempDir tmp;
  std::filesystem::path repo = tmp.path / "repo";
  ServiceContext ctx;
  void SetUp() override {
    init_context(ctx, tmp.path / "run");
    init_repo(repo);
    commit_file(repo, "a.txt", "a\n");
  }
};

}  // namespace ostrel::git_core::testing
