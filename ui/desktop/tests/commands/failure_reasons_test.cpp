// Real failing git operations through the harness, the gateway and the git service: each answer
// reaches the page as {code, message, reason}, with the reason the recovery dialogs choose by.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "support/session.h"

namespace ostrel::desktop::test {
namespace {

namespace fs = std::filesystem;
using commands::Json;

// The temporary stream closes at the end of the statement, so the text is on disk before the git
// command that follows reads it. An existing file is replaced, and binary mode keeps "\n" as one
// byte on every platform.
void write_text_file(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

// One row of the test: `arrange` drives the repository to the brink of the failure and returns the
// command that tips it over, and `reason` is the exact text expected back.
struct FailingOperation {
  const char* name;
  // Sets the repository up and gives the command with its arguments (the id is added).
  std::function<std::pair<std::string, Json>(Session&, const fs::path&)> arrange;
  const char* reason;
};

TEST(FailureReasons, ReachThePageFromRealGitFailures) {
  Session s;
  const FailingOperation cases[] = {
      {"merge stops on a conflict",
       [](Session& s, const fs::path& r) {
         // Both branches rewrite the one line of a.txt starting from the same "base\n", so git
         // cannot pick a side. The last checkout leaves main current, which makes clash the side
         // merged in.
         s.git(r, {"checkout", "-q", "-b", "clash"});
         write_text_file(r / "a.txt", "theirs\n");
         s.git(r, {"commit", "-qam", "theirs"});
         s.git(r, {"checkout", "-q", "main"});
         write_text_file(r / "a.txt", "ours\n");
         s.git(r, {"commit", "-qam", "ours"});
         return std::pair{std::string("rpc_git_merge"), Json{{"source", "clash"}}};
       },
       "CONFLICT"},
      {"checkout over a local change",
       [](Session& s, const fs::path& r) {
         // The branch `other` holds a different a.txt and the edit on main stays uncommitted, so
         // an unforced checkout would have to discard it. Committing that edit would remove the
         // failure.
         s.git(r, {"checkout", "-q", "-b", "other"});
         write_text_file(r / "a.txt", "other\n");
         s.git(r, {"commit", "-qam", "other"});
         s.git(r, {"checkout", "-q", "main"});
         write_text_file(r / "a.txt", "local edit\n");
         return std::pair{std::string("rpc_repo_checkout"), Json{{"target", "other"}, {"force", false}}};
       },
       "WOULD_OVERWRITE"},
      {"push behind the remote",
       [](Session& s, const fs::path& r) {
         // The bare repository and the clone take their names from the repository's folder, so
         // they sit beside it without clashing with another case's.
         fs::path bare = r.parent_path() / (r.filename().string() + "-remote.git");
         s.git(r.parent_path(), {"init", "-q", "--bare", "-b", "main", bare.string()});
         s.git(r, {"remote", "add", "origin", bare.string()});
         s.git(r, {"push", "-q", "origin", "main"});
         // The clone pushes its commit after the first push, and the repository then commits
         // without fetching. The two histories have parted, so updating the remote's main would
         // drop the commit "elsewhere".
         fs::path other = r.parent_path() / (r.filename().string() + "-other");
         s.git(r.parent_path(), {"clone", "-q", bare.string(), other.string()});
         write_text_file(other / "a.txt", "elsewhere\n");
         s.git(other, {"commit", "-qam", "elsewhere"});
         s.git(other, {"push", "-q", "origin", "main"});
         write_text_file(r / "a.txt", "here\n");
         s.git(r, {"commit", "-qam", "here"});
         return std::pair{std::string("rpc_git_push"), Json{{"remote", "origin"}, {"branch", "main"}}};
       },
       "NON_FAST_FORWARD"},
      {"delete an unmerged branch",
       [](Session& s, const fs::path& r) {
         // The commit on topic is reachable from no other branch. Going back to main matters too:
         // git refuses to delete the checked-out branch, which would be another failure.
         s.git(r, {"checkout", "-q", "-b", "topic"});
         write_text_file(r / "t.txt", "t\n");
         s.git(r, {"add", "t.txt"});
         s.git(r, {"commit", "-qm", "topic"});
         s.git(r, {"checkout", "-q", "main"});
         return std::pair{std::string("rpc_repo_delete_branch"), Json{{"name", "topic"}}};
       },
       "NOT_MERGED"},
      {"create a branch that exists",
       [](Session& s, const fs::path& r) {
         s.git(r, {"branch", "taken"});
         return std::pair{std::string("rpc_repo_create_branch"), Json{{"name", "taken"}}};
       },
       "ALREADY_EXISTS"},
  };
  int n = 0;
  for (const auto& c : cases) {
    fs::path repo = s.make_repo("reason-" + std::to_string(n++), {{"a.txt", "base\n"}});
    // The arrangement runs before the repository is opened, so the id added on the next line
    // belongs to a repository already in its failing state.
    auto [cmd, args] = c.arrange(s, repo);
    args["repoId"] = s.open(repo);
    Reply r = s.call(cmd, args);
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.reason, c.reason) << c.name << ": " << *r.error;
    EXPECT_FALSE(r.code.empty()) << c.name;
    EXPECT_FALSE(r.message.empty()) << c.name;
  }
  // A failure without a reason says so with null, and keeps its code.
  Reply unknown = s.call("rpc_git_merge", Json{{"repoId", "no-such-id"}, {"source", "x"}});
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.code, "NotFound");
  // The reply holds the missing reason as an empty string, so this compares with "" and not with
  // null.
  EXPECT_EQ(unknown.reason, "");
}

}  // namespace
}  // namespace ostrel::desktop::test
