// The diff made in this process for hunk staging against git's own diff of the same path: the
// same hunks, byte for byte, wherever it is made, and git asked wherever git would see the file
// otherwise (conversions, attributes, modes, special index entries, binary content).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "context/context.h"
#include "repo/registry.h"
#include "service/repository_service.h"
#include "staging/direct_diff.h"
#include "tests/support/fixture.h"

namespace ostrel::git_core::staging {
namespace {

namespace fs = std::filesystem;
using testing::git;
using testing::TempDir;
using testing::write;

const auto kDirectDiffEnv = testing::GitEnvironment().own_home().add();

// git's diff of the path in the form the service asks for, from the first hunk header on.
std::string git_hunks(const fs::path& repo, const std::string& path, bool cached) {
  std::vector<std::string> args{"-c",
                                "diff.suppressBlankEmpty=false",
                                "diff",
                                "--no-color",
                                "--no-ext-diff",
                                "--no-textconv",
                                "--src-prefix=a/",
                                "--dst-prefix=b/",
                                "-U3",
                                "--diff-algorithm=myers",
                                "--no-indent-heuristic",
                                "--inter-hunk-context=0"};
  if (cached) args.push_back("--cached");
  args.insert(args.end(), {"--", path});
  std::string out = git(repo, args);
  auto at = out.find("\n@@");
  return at == std::string::npos ? std::string() : out.substr(at + 1);
}

std::string hunks_of(const std::string& diff) {
  auto at = diff.find("\n@@");
  return at == std::string::npos ? std::string() : diff.substr(at + 1);
}

std::string numbered(int from, int to, const std::string& word = "line") {
  std::string s;
  for (int i = from; i <= to; ++i) s += word + std::to_string(i) + "\n";
  return s;
}

TEST(DirectDiff, HunksAreGitsByteForByte) {
  struct Row {
    const char* name;
    std::string base, edited;
  } rows[] = {
      {"one change in the middle", numbered(1, 30), numbered(1, 14) + "changed\n" + numbered(16, 30)},
      {"changes far apart and close together", numbered(1, 60),
       "x\n" + numbered(2, 9) + "y\n" + numbered(11, 16) + "z\n" + numbered(18, 59) + "w\n"},
      {"appended without final line feed", "a\nb\nc\n", "a\nb\nc\nd"},
      {"final line feed removed", "a\nb\nc\n", "a\nb\nc"},
      {"both without final line feed", "a\nb\nc", "a\nB\nc"},
      {"final line feed added", "a\nb\nc", "a\nb\nc\n"},
      {"empty to content", "", "one\ntwo\n"},
      {"content to empty", "one\ntwo\n", ""},
      {"blank lines as context", "a\n\n\nb\n\n\nc\n", "a\n\n\nB\n\n\nc\n"},
      {"repeated lines", "x\nx\nx\ny\nx\nx\nx\n", "x\nx\ny\nx\ny\nx\nx\n"},
      {"carriage returns kept", "a\r\nb\r\nc\r\n", "a\r\nB\r\nc\r\n"},
      {"section lines", "int main() {\n" + numbered(1, 10, "  s") + "}\n",
       "int main() {\n" + numbered(1, 8, "  s") + "  new\n" + numbered(9, 10, "  s") + "}\n"},
      {"not UTF-8", "caf\xe9\nna\xefve\n", "caf\xe9!\nna\xefve\n"},
      {"rewritten", numbered(1, 5), numbered(1, 5, "other")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir tmp;
    fs::path repo = tmp.path / "r";
    testing::init_repo(repo);
    testing::commit_file(repo, "d/f.txt", row.base, "base");
    write(repo / "d/f.txt", row.edited);
    auto work = direct_hunk_diff(repo, "d/f.txt", false);
    ASSERT_TRUE(work.has_value());
    EXPECT_EQ(hunks_of(*work), git_hunks(repo, "d/f.txt", false));
    EXPECT_EQ(work->rfind("diff --git a/d/f.txt b/d/f.txt\n", 0), 0u);
    // The same change staged, seen from HEAD; the working copy changed once more on top.
    git(repo, {"add", "d/f.txt"});
    write(repo / "d/f.txt", row.edited + "more\n");
    auto staged = direct_hunk_diff(repo, "d/f.txt", true);
    ASSERT_TRUE(staged.has_value());
    EXPECT_EQ(hunks_of(*staged), git_hunks(repo, "d/f.txt", true));
  }
}

TEST(DirectDiff, SameBytesGiveNoDiff) {
  TempDir tmp;
  fs::path repo = tmp.path / "r";
  testing::init_repo(repo);
  testing::commit_file(repo, "f.txt", "a\n", "base");
  // Rewritten with the same bytes: git compares the content and prints nothing.
  write(repo / "f.txt", "a\n");
  EXPECT_EQ(direct_hunk_diff(repo, "f.txt", false), std::optional<std::string>(""));
  EXPECT_EQ(direct_hunk_diff(repo, "f.txt", true), std::optional<std::string>(""));
}

// Every row makes git see the file otherwise than as its plain bytes, or names an entry whose
// diff git prints in another shape: the diff is left to git.
TEST(DirectDiff, LeftToGitWhereGitSeesOtherwise) {
  struct Row {
    const char* name;
    std::function<void(const fs::path&)> setup;
    std::string path = "f.txt";
    bool cached = false;
  } rows[] = {
      {"autocrlf",
       [](const fs::path& r) {
         git(r, {"config", "core.autocrlf", "true"});
       }},
      {"autocrlf input",
       [](const fs::path& r) {
         git(r, {"config", "core.autocrlf", "input"});
       }},
      {"big file threshold",
       [](const fs::path& r) {
         git(r, {"config", "core.bigFileThreshold", "1k"});
       }},
      {"text attribute", [](const fs::path& r) { write(r / ".gitattributes", "*.txt text\n"); }},
      {"eol attribute", [](const fs::path& r) { write(r / ".gitattributes", "f.txt eol=crlf\n"); }},
      {"filter attribute", [](const fs::path& r) { write(r / ".gitattributes", "* filter=x\n"); }},
      {"diff driver", [](const fs::path& r) { write(r / ".gitattributes", "*.txt diff=upper\n"); }},
      {"binary macro", [](const fs::path& r) { write(r / ".gitattributes", "*.txt binary\n"); }},
      {"ident", [](const fs::path& r) { write(r / ".git/info/attributes", "f.txt ident\n"); }},
      {"encoding", [](const fs::path& r) { write(r / ".gitattributes", "f.txt working-tree-encoding=UTF-16\n"); }},
      {"NUL byte", [](const fs::path& r) { write(r / "f.txt", std::string("a\0b\n", 4)); }},
      {"executable bit changed",
       [](const fs::path& r) { fs::permissions(r / "f.txt", fs::perms::owner_exec, fs::perm_options::add); }},
      {"deleted", [](const fs::path& r) { fs::remove(r / "f.txt"); }},
      {"replaced by a link",
       [](const fs::path& r) {
         fs::remove(r / "f.txt");
         fs::create_symlink("g.txt", r / "f.txt");
       }},
      {"assume unchanged",
       [](const fs::path& r) {
         git(r, {"update-index", "--assume-unchanged", "f.txt"});
       }},
      {"skip worktree",
       [](const fs::path& r) {
         git(r, {"update-index", "--skip-worktree", "f.txt"});
       }},
      {"intent to add",
       [](const fs::path& r) {
         write(r / "n.txt", "new\n");
         git(r, {"add", "-N", "n.txt"});
       },
       "n.txt"},
      {"untracked", [](const fs::path& r) { write(r / "n.txt", "new\n"); }, "n.txt"},
      {"added to the index",
       [](const fs::path& r) {
         write(r / "n.txt", "new\n");
         git(r, {"add", "n.txt"});
       },
       "n.txt", true},
      {"space in the name", [](const fs::path& r) { testing::commit_file(r, "a b.txt", "x\n", "spaced"); }, "a b.txt"},
      {"non-ASCII name", [](const fs::path& r) { testing::commit_file(r, "caf\xc3\xa9.txt", "x\n", "accent"); },
       "caf\xc3\xa9.txt"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir tmp;
    fs::path repo = tmp.path / "r";
    testing::init_repo(repo);
    testing::commit_file(repo, "f.txt", "a\nb\n", "base");
    write(repo / "f.txt", "a\nB\n");
    row.setup(repo);
    EXPECT_FALSE(direct_hunk_diff(repo, row.path, row.cached).has_value());
  }
}

// A hunk whose lines are not UTF-8 is staged with its own bytes, through either diff (the name
// with a space goes to git), and an executable file stays one.
TEST(DirectDiff, StagedBytesAreTheFilesOwn) {
  for (const char* name : {"latin.txt", "latin one.txt", "run.sh"}) {
    SCOPED_TRACE(name);
    TempDir tmp, run;
    fs::path repo = tmp.path / "r";
    testing::init_repo(repo);
    const bool executable = std::string(name) == "run.sh";
    if (executable) {
      write(repo / name, "");
      fs::permissions(repo / name, fs::perms::owner_exec, fs::perm_options::add);
    }
    // The second hunk only adds a line that is not UTF-8: staged as anything else, it would
    // still apply.
    testing::commit_file(repo, name, "caf\xe9\n" + numbered(1, 10) + "end\n", "base");
    write(repo / name, "caf\xe9!\n" + numbered(1, 10) + "end\nna\xefve\n");
    ServiceContext ctx;
    init_context(ctx, run.path);
    service::RepositoryServiceImpl svc(ctx);
    gitclient::v1::StageHunkRequest req;
    req.mutable_repo_id()->set_value(repo::register_repo(ctx, repo));
    req.set_path(name);
    req.set_hunk_index(1);
    gitclient::v1::StageHunkResponse resp;
    grpc::Status st = svc.GitStageHunk(nullptr, &req, &resp);
    ASSERT_TRUE(st.ok()) << st.error_message();
    EXPECT_EQ(git(repo, {"show", std::string(":") + name}), "caf\xe9\n" + numbered(1, 10) + "end\nna\xefve\n");
    EXPECT_EQ(git(repo, {"ls-files", "-s", name}).substr(0, 6), executable ? "100755" : "100644");
  }
}

}  // namespace
}  // namespace ostrel::git_core::staging
