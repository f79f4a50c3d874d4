// Line and structural diffs of one file through the harness; `git diff` on the same repository
// as the oracle of added and removed lines.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/session.h"

namespace ostrel::desktop::test {
namespace {

namespace fs = std::filesystem;
using commands::Json;

class DiffCommands : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { session = new Session(); }
  static void TearDownTestSuite() { delete session; }
  static Session* session;
};
Session* DiffCommands::session = nullptr;

// "+line" and "-line" of every hunk, in order.
std::vector<std::string> answered_changes(const Json& payload) {
  std::vector<std::string> out;
  for (const auto& h : payload["hunks"])
    for (const auto& op : h["ops"]) {
      int kind = op["kind"];
      if (kind == 2) out.push_back("+" + op["value"].get<std::string>());
      if (kind == 3) out.push_back("-" + op["value"].get<std::string>());
    }
  return out;
}

std::vector<std::string> git_changes(const std::string& diff) {
  std::vector<std::string> out;
  std::istringstream lines(diff);
  for (std::string l; std::getline(lines, l);)
    if ((l[0] == '+' || l[0] == '-') && l.rfind("+++", 0) != 0 && l.rfind("---", 0) != 0) out.push_back(l);
  return out;
}

TEST_F(DiffCommands, LineDiffsListTheLinesGitLists) {
  Session& s = *session;
  std::string body;
  for (int i = 1; i <= 30; ++i) body += "line " + std::to_string(i) + "\n";
  fs::path repo = s.make_repo("linediff", {{"a.txt", body}, {"data.bin", std::string("\0\1\2", 3)}});
  std::string id = s.open(repo);
  std::string edited = body;
  edited.replace(edited.find("line 3\n"), 7, "line three\n");
  edited.replace(edited.find("line 25\n"), 8, "");
  edited += "line 31\n";
  std::ofstream(repo / "a.txt") << edited;
  std::string head = s.git(repo, {"rev-parse", "HEAD"});
  head.pop_back();

  Reply worktree = s.call("rpc_diff_get", Json{{"repoId", id}, {"path", "a.txt"}});
  ASSERT_TRUE(worktree.ok()) << *worktree.error;
  EXPECT_EQ(worktree.result["mode"], 1);
  EXPECT_EQ(answered_changes(worktree.result), git_changes(s.git(repo, {"diff", "--no-color", "--", "a.txt"})));
  std::vector<std::string> keys;
  for (auto it = worktree.result.begin(); it != worktree.result.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"mode", "hunks"}));

  // Staged half: HEAD -> index, through ":INDEX:".
  s.git(repo, {"add", "a.txt"});
  Reply staged = s.call("rpc_diff_get", Json{{"repoId", id}, {"path", "a.txt"}, {"oldSha", nullptr}, {"newSha", ":INDEX:"}});
  ASSERT_TRUE(staged.ok()) << *staged.error;
  EXPECT_EQ(answered_changes(staged.result), git_changes(s.git(repo, {"diff", "--cached", "--no-color", "--", "a.txt"})));

  std::ofstream(repo / "data.bin", std::ios::binary) << std::string("\0\7\7", 3);
  Reply binary = s.call("rpc_diff_get", Json{{"repoId", id}, {"path", "data.bin"}});
  ASSERT_TRUE(binary.ok()) << *binary.error;
  EXPECT_EQ(binary.result["mode"], 2);
  EXPECT_EQ(binary.result["hunks"], Json::array());
}

TEST_F(DiffCommands, StructuralDiffAnswersItsRecord) {
  Session& s = *session;
  fs::path repo = s.make_repo("semdiff", {{"a.ts", "function f(a: number) {\n  return a + 1;\n}\n"}});
  std::string id = s.open(repo);
  std::ofstream(repo / "a.ts") << "function f(a: number) {\n  return a + 2;\n}\n";
  Reply sem = s.call("rpc_diff_semantic_get", Json{{"repoId", id}, {"path", "a.ts"}, {"language", "typescript"}});
  ASSERT_TRUE(sem.ok()) << *sem.error;
  std::vector<std::string> keys;
  for (auto it = sem.result.begin(); it != sem.result.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"fallback_to_text", "hunks"}));
  ASSERT_FALSE(sem.result["hunks"].empty());
  bool changed = false;
  for (const auto& h : sem.result["hunks"])
    for (const auto& l : h["lines"]) {
      ASSERT_TRUE(l.contains("old_content"));
      if (l["change_type"] != 0) changed = true;
    }
  EXPECT_TRUE(changed);
}

TEST_F(DiffCommands, BadArgumentsAnswerTheFrameTexts) {
  Session& s = *session;
  struct Case {
    const char* cmd;
    Json args;
    const char* key;
  };
  const Case cases[] = {
      {"rpc_diff_get", Json{{"repoId", "r"}}, "path"},
      {"rpc_diff_get", Json{{"repoId", "r"}, {"path", "a"}, {"oldSha", 1}}, "oldSha"},
      {"rpc_diff_semantic_get", Json{{"repoId", "r"}, {"path", "a"}, {"language", false}}, "language"},
  };
  for (const auto& c : cases) {
    Reply r = s.call(c.cmd, c.args);
    ASSERT_FALSE(r.ok()) << c.args.dump();
    EXPECT_THAT(*r.error, ::testing::StartsWith(std::string("invalid args `") + c.key + "` for command `" + c.cmd + "`: "));
  }
}

}  // namespace
}  // namespace ostrel::desktop::test
