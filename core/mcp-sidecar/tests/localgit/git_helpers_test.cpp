// Readers of git's output lines, and the status snapshot of a real repository against `git status`.
#include <gtest/gtest.h>

#include "localgit/git_helpers.h"
#include "ostrel/common/atomic_file.h"
#include "ostrel/common/testing/temp_dir.h"
#include "support/sidecar.h"

namespace ostrel::mcp_sidecar::localgit {
namespace {

using nlohmann::json;

// The status reader takes the first two characters as the status and skips one blank before the
// path, so " M src/a b.txt" keeps the blank inside its path. Input too short for a part gives an
// empty string for it, not an error.
TEST(GitHelpers, LineReaders) {
  EXPECT_EQ(status_entry_json(" M src/a b.txt"), json({{"path", "src/a b.txt"}, {"status", " M"}}));
  EXPECT_EQ(status_entry_json("??"), json({{"path", ""}, {"status", "??"}}));
  EXPECT_EQ(status_entry_json("M"), json({{"path", ""}, {"status", ""}}));
  // A rename line holds two paths after its tab-separated status; the first one, the old name, is
  // kept.
  EXPECT_EQ(parse_name_status("R100\told name.txt\tnew.txt"), json({{"path", "old name.txt"}, {"status", "R100"}}));
  EXPECT_EQ(parse_name_status("M\tpath with blanks.txt"), json({{"path", "path with blanks.txt"}, {"status", "M"}}));
  EXPECT_EQ(parse_name_status(""), json({{"path", ""}, {"status", ""}}));
  std::vector<std::string> paths;
  push_unique_path(paths, "a.txt");
  // Paths are trimmed before they are compared, so this is a duplicate of "a.txt", and the blank
  // one below adds nothing.
  push_unique_path(paths, "  a.txt ");
  push_unique_path(paths, " ");
  EXPECT_EQ(paths, std::vector<std::string>{"a.txt"});
  EXPECT_EQ(parse_signed("+4"), 4);
  // The lowest 64-bit value must parse, while one past the highest, 9223372036854775807, must give
  // no value rather than wrap.
  EXPECT_EQ(parse_signed("-9223372036854775808"), INT64_MIN);
  EXPECT_EQ(parse_signed("9223372036854775808"), std::nullopt);
  EXPECT_EQ(parse_signed("+"), std::nullopt);
}

TEST(GitHelpers, StatusSnapshotAndGitErrors) {
  ostrel::testing::TempDir dir;
  // The branch is named here because the expected snapshot below contains "main"; the user's own
  // default must not decide it.
  testing::run_command({"git", "init", "-q", "-b", "main", dir.path.string()});
  EXPECT_TRUE(write_file_atomic(dir.path / "new file.txt", "x\n").ok());
  auto snapshot = repo_status_payload(dir.path);
  ASSERT_TRUE(std::holds_alternative<json>(snapshot));
  // Before the first commit the branch field holds git's whole phrase, and a path with a blank
  // keeps the quotes git prints around it.
  EXPECT_EQ(std::get<json>(snapshot), json({{"ahead", 0},
                                            {"behind", 0},
                                            {"branch", "No commits yet on main"},
                                            {"changedFiles", 1},
                                            {"clean", false},
                                            {"entries", {{{"path", "\"new file.txt\""}, {"status", "??"}}}}}));

  // The command in the error shows a placeholder for the repository path, but the details must
  // still name the missing directory.
  auto failed = run_git(dir.path / "missing", {"log", "-1"});
  ASSERT_TRUE(std::holds_alternative<protocol::JsonRpcError>(failed));
  const auto& error = std::get<protocol::JsonRpcError>(failed);
  EXPECT_EQ(error.code, 10010);
  EXPECT_EQ(error.message, "Local git fallback failed");
  EXPECT_EQ((*error.data)["command"], json::array({"git", "-C", "<repoPath>", "log", "-1"}));
  EXPECT_NE((*error.data)["details"].get<std::string>().find("missing"), std::string::npos);
}

}  // namespace
}  // namespace ostrel::mcp_sidecar::localgit
