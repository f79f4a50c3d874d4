// Line and semantic diffs of one file through the harness; `git diff` on the same repository
// as the oracle of added and removed lines.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "support/session.h"

namespace ostrel::desktop::test {
namespace {

namespace fs = std::filesystem;
using commands::Json;

class DiffCommands : public SessionSuite {};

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
  Reply staged =
      s.call("rpc_diff_get", Json{{"repoId", id}, {"path", "a.txt"}, {"oldSha", nullptr}, {"newSha", ":INDEX:"}});
  ASSERT_TRUE(staged.ok()) << *staged.error;
  EXPECT_EQ(answered_changes(staged.result),
            git_changes(s.git(repo, {"diff", "--cached", "--no-color", "--", "a.txt"})));

  std::ofstream(repo / "data.bin", std::ios::binary) << std::string("\0\7\7", 3);
  Reply binary = s.call("rpc_diff_get", Json{{"repoId", id}, {"path", "data.bin"}});
  ASSERT_TRUE(binary.ok()) << *binary.error;
  EXPECT_EQ(binary.result["mode"], 2);
  EXPECT_EQ(binary.result["hunks"], Json::array());
}

TEST_F(DiffCommands, SemanticDiffAnswersItsRecord) {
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

void make_executable(const fs::path& file) {
  fs::permissions(file, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec, fs::perm_options::add);
}

std::string numbered(int count, const std::string& eol) {
  std::string out;
  for (int i = 1; i <= count; ++i) out += "line " + std::to_string(i) + eol;
  return out;
}

std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

// The copied patch of each case, applied by `git apply --index` to a twin clone at the base
// commit, must give the tree git has: contents and modes (the tree id holds both), renames.
TEST_F(DiffCommands, CopiedPatchesApplyToTheTreeGitHas) {
  Session& s = *session;
  fs::path repo = s.make_repo("patches", {{"script.sh", "#!/bin/sh\necho hi\n"},
                                          {"crlf.txt", numbered(8, "\r\n")},
                                          {"nonl.txt", "first\nlast without newline"},
                                          {"old-name.txt", numbered(12, "\n")},
                                          {"data.bin", std::string("\0\1\2\3\xff\0\7", 7)}});
  const std::string id = s.open(repo);
  const std::string base = trimmed(s.git(repo, {"rev-parse", "HEAD"}));

  enum class Side { kCommit, kStaged, kWorktree };
  struct File {
    std::string path;
    std::string from_path;
  };
  struct Case {
    const char* name;
    Side side;
    std::function<void()> edit;
    std::vector<File> files;  // the worktree and staged sides list theirs; a commit's come from its details
  };
  const Case cases[] = {
      {"executable bit", Side::kCommit, [&] { make_executable(repo / "script.sh"); }, {}},
      {"new executable file",
       Side::kCommit,
       [&] {
         write_file(repo / "tool.sh", "#!/bin/sh\n");
         make_executable(repo / "tool.sh");
       },
       {}},
      {"CRLF line changed",
       Side::kCommit,
       [&] { write_file(repo / "crlf.txt", numbered(3, "\r\n") + "line four\r\n" + numbered(8, "\r\n").substr(32)); },
       {}},
      {"last line without newline changed",
       Side::kCommit,
       [&] { write_file(repo / "nonl.txt", "first\nnew last"); },
       {}},
      {"final newline added",
       Side::kCommit,
       [&] { write_file(repo / "nonl.txt", "first\nlast without newline\n"); },
       {}},
      {"rename with an edit",
       Side::kCommit,
       [&] {
         fs::remove(repo / "old-name.txt");
         write_file(repo / "new-name.txt", numbered(11, "\n") + "line twelve\n");
       },
       {}},
      {"binary changed",
       Side::kCommit,
       [&] { write_file(repo / "data.bin", std::string("\0\11\2\3\xfe\0\7\10", 8)); },
       {}},
      {"binary added", Side::kCommit, [&] { write_file(repo / "new.bin", std::string("\0\0\1\xc8", 4)); }, {}},
      {"binary deleted", Side::kCommit, [&] { fs::remove(repo / "data.bin"); }, {}},
      {"staged executable CRLF edit",
       Side::kStaged,
       [&] {
         make_executable(repo / "crlf.txt");
         write_file(repo / "crlf.txt", numbered(9, "\r\n"));
       },
       {{"crlf.txt", ""}}},
      {"working tree edits and an untracked executable",
       Side::kWorktree,
       [&] {
         make_executable(repo / "script.sh");
         write_file(repo / "nonl.txt", "first");
         write_file(repo / "data.bin", std::string("\1\0\1", 3));
         write_file(repo / "fresh.sh", "#!/bin/sh\r\nexit 0");
         make_executable(repo / "fresh.sh");
       },
       {{"script.sh", ""}, {"nonl.txt", ""}, {"data.bin", ""}, {"fresh.sh", ""}}},
  };

  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s.git(repo, {"checkout", "-qf", "-B", "case", base});
    s.git(repo, {"clean", "-qfdx"});
    c.edit();
    Json sides = Json{{"repoId", id}, {"patch", true}};
    std::vector<File> files = c.files;
    std::string commit;
    if (c.side != Side::kWorktree) s.git(repo, {"add", "-A"});
    if (c.side == Side::kCommit) {
      s.git(repo, {"commit", "-qm", c.name});
      commit = trimmed(s.git(repo, {"rev-parse", "HEAD"}));
      sides["oldSha"] = base;
      sides["newSha"] = commit;
      Reply details =
          s.call("rpc_commit_details", Json{{"repoId", id}, {"commitSha", commit}, {"baseCommitSha", base}});
      ASSERT_TRUE(details.ok()) << *details.error;
      for (const auto& f : details.result["files"]) files.push_back({f["path"], f.value("fromPath", "")});
    } else if (c.side == Side::kStaged) {
      sides["newSha"] = ":INDEX:";
    }

    // File by file; between two commits also the whole range at once (an empty path), which keeps
    // a rename one rename where the commit's file list shows a deletion and an addition.
    std::vector<std::string> patches(1);
    for (const File& f : files) {
      Json args = sides;
      args["path"] = f.path;
      if (!f.from_path.empty()) args["fromPath"] = f.from_path;
      Reply r = s.call("rpc_diff_get", args);
      ASSERT_TRUE(r.ok()) << f.path << ": " << *r.error;
      patches[0] += r.result["patch"].get<std::string>();
    }
    if (c.side == Side::kCommit) {
      Json args = sides;
      args["path"] = "";
      Reply r = s.call("rpc_diff_get", args);
      ASSERT_TRUE(r.ok()) << *r.error;
      patches.push_back(r.result["patch"]);
      const std::string renames = s.git(repo, {"diff", "--name-status", "-M", base, commit});
      EXPECT_EQ(patches.back().find("\nrename from ") != std::string::npos,
                renames.find("\nR") != std::string::npos || renames.starts_with('R'));
    }
    if (c.side == Side::kWorktree) s.git(repo, {"add", "-A"});
    const std::string expected_tree =
        trimmed(c.side == Side::kCommit ? s.git(repo, {"rev-parse", commit + "^{tree}"}) : s.git(repo, {"write-tree"}));

    for (const std::string& patch : patches) {
      fs::path twin = s.fresh_dir("patch-twin-" + std::to_string(n++));
      s.git(twin.parent_path(), {"clone", "-q", "--no-checkout", repo.string(), twin.string()});
      s.git(twin, {"checkout", "-q", base});
      fs::path file = twin.parent_path() / (twin.filename().string() + ".patch");
      write_file(file, patch);
      s.git(twin, {"apply", "--check", file.string()});
      s.git(twin, {"apply", "--index", file.string()});
      EXPECT_EQ(trimmed(s.git(twin, {"write-tree"})), expected_tree) << patch;
      EXPECT_EQ(s.git(twin, {"ls-files", "-s"}), s.git(repo, {"ls-files", "-s"}));
    }
  }

  // Bytes the clipboard's text cannot hold are refused, not changed.
  s.git(repo, {"checkout", "-qf", "-B", "case", base});
  write_file(repo / "latin1.txt", "caf\xe9\n");
  Reply latin = s.call("rpc_diff_get", Json{{"repoId", id}, {"path", "latin1.txt"}, {"patch", true}});
  ASSERT_FALSE(latin.ok());
  EXPECT_EQ(latin.message, "the patch of latin1.txt holds bytes that are not UTF-8 text and cannot be copied as text");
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
      {"rpc_diff_get", Json{{"repoId", "r"}, {"path", "a"}, {"patch", "yes"}}, "patch"},
      {"rpc_diff_get", Json{{"repoId", "r"}, {"path", "a"}, {"patch", true}, {"fromPath", 2}}, "fromPath"},
      {"rpc_diff_semantic_get", Json{{"repoId", "r"}, {"path", "a"}, {"language", false}}, "language"},
  };
  for (const auto& c : cases) {
    Reply r = s.call(c.cmd, c.args);
    ASSERT_FALSE(r.ok()) << c.args.dump();
    EXPECT_THAT(*r.error,
                ::testing::StartsWith(std::string("invalid args `") + c.key + "` for command `" + c.cmd + "`: "));
  }
}

}  // namespace
}  // namespace ostrel::desktop::test
