// Worktree commands through the harness against `git worktree list --porcelain`.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "commands/progress_answer.h"
#include "commands/worktree/worktree_commands.h"
#include "support/session.h"

namespace ostrel::desktop::test {
namespace {

namespace fs = std::filesystem;
using commands::Json;
using ::testing::StartsWith;

class WorktreeCommands : public SessionSuite {};

// Path -> branch short name ("HEAD" when detached) of each worktree git lists.
std::map<std::string, std::string> git_worktrees(Session& s, const fs::path& repo) {
  // In the porcelain format a "worktree" line opens each record and the attributes follow on their
  // own lines, so `path` remembers which entry they belong to.
  std::map<std::string, std::string> out;
  std::istringstream in(s.git(repo, {"worktree", "list", "--porcelain"}));
  std::string line, path;
  while (std::getline(in, line)) {
    // Sets `path` and adds the entry in one step. The prefix is 9 characters long and "branch
    // refs/heads/" below is 18, so "branch refs/heads/fresh" yields "fresh". A record with neither
    // a branch nor "detached" keeps the empty string.
    if (line.starts_with("worktree ")) out[path = line.substr(9)] = "";
    else if (line.starts_with("branch refs/heads/")) out[path] = line.substr(18);
    else if (line == "detached") out[path] = "HEAD";
  }
  return out;
}

std::map<std::string, std::string> listed(Session& s, const std::string& id) {
  Reply r = s.call("rpc_worktree_list", Json{{"repoId", id}});
  EXPECT_TRUE(r.ok()) << *r.error;
  std::map<std::string, std::string> out;
  // A null head becomes "", the same value git_worktrees leaves for a record without a head, so
  // the two maps can be compared directly.
  for (const Json& w : r.result) out[w["path"]] = w["head"].is_null() ? "" : w["head"].get<std::string>();
  return out;
}

TEST_F(WorktreeCommands, CreateListDeleteAgreeWithGit) {
  Session& s = *session;
  fs::path repo = s.make_repo("wt", {{"a.txt", "a\n"}});
  // Created without being checked out, because git refuses to check out one branch in two
  // worktrees and the first creation below needs this one free.
  s.git(repo, {"branch", "existing"});
  std::string id = s.open(repo);
  fs::path one = s.stack().dir / "wt-one", two = s.stack().dir / "wt-two", three = s.stack().dir / "wt-three";
  struct Step {
    Json args;
  };
  // Three ways to create: an existing branch, a new branch from a start point, and a detached head
  // with an explicit null branch. The spaces around the first path must be trimmed, or the listing
  // would not show `one`.
  const Json creations[] = {
      Json{{"path", "  " + one.string() + " "}, {"branch", "existing"}},
      Json{{"path", two.string()}, {"branch", "fresh"}, {"createBranch", true}, {"startPoint", "existing"}},
      Json{{"path", three.string()}, {"detach", true}, {"branch", nullptr}},
  };
  for (const Json& c : creations) {
    Json args = c;
    args["repoId"] = id;
    Reply r = s.call("rpc_worktree_create", args);
    ASSERT_TRUE(r.ok()) << args.dump() << ": " << *r.error;
    EXPECT_TRUE(r.result.is_null());
    // Compared after each creation, so a mismatch is reported at the step that caused it.
    EXPECT_EQ(listed(s, id), git_worktrees(s, repo));
  }
  // Looking up a missing path yields an empty string, so an absent worktree fails these
  // comparisons too.
  EXPECT_EQ(git_worktrees(s, repo)[one.string()], "existing");
  EXPECT_EQ(git_worktrees(s, repo)[two.string()], "fresh");
  EXPECT_EQ(git_worktrees(s, repo)[three.string()], "HEAD");

  Reply main_entry = s.call("rpc_worktree_list", Json{{"repoId", id}});
  int mains = 0;
  // Each true adds one, so the sum counts the entries marked as main; the three linked worktrees
  // must not be among them.
  for (const Json& w : main_entry.result) mains += w["is_main"].get<bool>();
  EXPECT_EQ(mains, 1);

  // A dirty worktree needs force.
  std::ofstream(two / "a.txt") << "dirty\n";
  // A null "force" counts as not forced, so git refuses to remove the worktree with the modified
  // tracked file and it stays listed.
  Reply refused = s.call("rpc_worktree_delete", Json{{"repoId", id}, {"path", two.string()}, {"force", nullptr}});
  EXPECT_FALSE(refused.ok()) << "a failed delete answered success";
  EXPECT_TRUE(git_worktrees(s, repo).count(two.string()));
  // Forced removal has to work for the clean worktree and the dirty one alike; the leading space
  // again checks that the path is trimmed.
  for (const fs::path& p : {one, two}) {
    Reply r = s.call("rpc_worktree_delete", Json{{"repoId", id}, {"path", " " + p.string()}, {"force", true}});
    ASSERT_TRUE(r.ok()) << *r.error;
  }
  EXPECT_EQ(listed(s, id), git_worktrees(s, repo));
  // The main worktree and the detached one remain: 1 + 3 created - 2 deleted = 2.
  EXPECT_EQ(git_worktrees(s, repo).size(), 2u);
}

TEST_F(WorktreeCommands, ChecksAndRefusals) {
  Session& s = *session;
  fs::path repo = s.make_repo("wt-bad", {{"a.txt", "a\n"}});
  std::string id = s.open(repo);
  struct Case {
    const char* cmd;
    Json args;
    const char* error;
  };
  // The first row leaves both values blank and expects the repository message, which fixes the
  // order of the checks: repository first, then path. The "--orphan" row uses a branch name that
  // looks like a git option and must end in an error.
  const Case cases[] = {
      {"rpc_worktree_create", Json{{"repoId", " "}, {"path", " "}},
       "A repository must be open before managing worktrees."},
      {"rpc_worktree_create", Json{{"repoId", id}, {"path", "\t"}}, "Path is required"},
      {"rpc_worktree_delete", Json{{"repoId", ""}, {"path", "x"}},
       "A repository must be open before managing worktrees."},
      {"rpc_worktree_delete", Json{{"repoId", id}, {"path", ""}}, "Path is required"},
      {"rpc_worktree_create", Json{{"repoId", id}, {"path", "x"}, {"detach", "yes"}},
       "invalid args `detach` for command `rpc_worktree_create`: "},
      {"rpc_worktree_create", Json{{"repoId", id}, {"path", (s.stack().dir / "opt").string()}, {"branch", "--orphan"}},
       "status: "},
      {"rpc_worktree_delete", Json{{"repoId", id}, {"path", (s.stack().dir / "nowhere").string()}}, "status: "},
  };
  for (const auto& c : cases) {
    Reply r = s.call(c.cmd, c.args);
    ASSERT_FALSE(r.ok()) << c.args.dump();
    std::string expected = c.error;
    // A text ending in ": " is only a prefix, since the details after it vary; the other texts
    // must match exactly.
    if (expected.ends_with(": ")) {
      EXPECT_THAT(failure_as(r, expected), StartsWith(expected)) << c.args.dump();
    } else {
      EXPECT_EQ(failure_as(r, expected), expected);
    }
  }
  // Only the main worktree is left, so none of the refused creations added one.
  EXPECT_EQ(git_worktrees(s, repo).size(), 1u);
  // Listing differs from creating and deleting: a blank repository id gives an empty list, not an
  // error.
  Reply blank = s.call("rpc_worktree_list", Json{{"repoId", "  "}});
  ASSERT_TRUE(blank.ok());
  EXPECT_EQ(blank.result, Json::array());
}

TEST(WorktreeReplies, ProgressWithAnErrorIsAFailure) {
  gitclient::v1::OperationProgress done;
  done.set_done(true);
  // A finished operation without an error gives no failure at all.
  EXPECT_EQ(commands::progress_failure(done, "Worktree operation failed"), std::nullopt);
  gitclient::v1::OperationProgress failed;
  // With only a code set, the code itself becomes the message, ahead of the general text passed
  // in.
  failed.mutable_error()->set_code("WORKTREE.FAILED");
  EXPECT_EQ(commands::progress_failure(failed, "Worktree operation failed"),
            std::optional(commands::Failure{"Unknown", "WORKTREE.FAILED", ""}));
  // The code stays set from before, so this shows that a reason takes precedence over it.
  failed.mutable_error()->set_reason("path exists");
  EXPECT_EQ(commands::progress_failure(failed, "Worktree operation failed"),
            std::optional(commands::Failure{"Unknown", "path exists", ""}));
}

}  // namespace
}  // namespace ostrel::desktop::test
