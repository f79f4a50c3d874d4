// The shared git runner against real git: what the fixed environment and options change in
// git's answers.
#include "ostrel/git/runner.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <string>
#include <vector>

#include "ostrel/common/testing/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using ostrel::git::GitRun;

void write(const fs::path& file, const std::string& content) { std::ofstream(file, std::ios::binary) << content; }

// Fields not set here keep GitRun's defaults, so a caller that wants a read, extra environment or
// input sets it on the returned value before running it.
GitRun git_in(const fs::path& cwd, std::vector<std::string> args) {
  GitRun run;
  run.args = std::move(args);
  run.cwd = cwd;
  return run;
}

// A failure is recorded with EXPECT, so the caller still gets the output and carries on. The
// output is not trimmed, which is why expected strings end in a newline.
std::string run_ok(const fs::path& cwd, std::vector<std::string> args, bool read_only = false) {
  GitRun run = git_in(cwd, std::move(args));
  run.read_only = read_only;
  auto r = ostrel::git::run_git(run);
  EXPECT_TRUE(r.ok()) << r.error;
  return r.out;
}

class GitRunner : public ::testing::Test {
 protected:
  void SetUp() override {
    repo = tmp.path / "repo";
    fs::create_directories(repo);
    run_ok(repo, {"init", "-q"});
    run_ok(repo, {"config", "user.name", "T"});
    run_ok(repo, {"config", "user.email", "t@example.com"});
    // One file is literally named "a*": as a glob that argument matches both files, as a literal
    // path only this one.
    write(repo / "a*", "star\n");
    write(repo / "ab", "one\n");
    // Both names are needed, because under literal pathspecs "a*" does not cover "ab".
    run_ok(repo, {"add", "--", "a*", "ab"});
    run_ok(repo, {"commit", "-q", "-m", "one"});
  }

  ostrel::testing::TempDir tmp;
  fs::path repo;
};

TEST_F(GitRunner, PathspecsAreLiteralUnlessTurnedOff) {
  EXPECT_EQ(run_ok(repo, {"ls-files", "--", "a*"}), "a*\n");
  GitRun globbing;
  globbing.args = {"ls-files", "--", "a*"};
  globbing.cwd = repo;
  globbing.literal_pathspecs = false;
  EXPECT_EQ(ostrel::git::run_git(globbing).out, "a*\nab\n");
}

TEST_F(GitRunner, NoEditorNoPromptAndNoOptionalLocksForReads) {
  EXPECT_EQ(run_ok(repo, {"var", "GIT_EDITOR"}), "true\n");
  // The repository never sets this key, so the answer can only come from the option that read_only
  // adds to the command line; without it git would exit with an error.
  EXPECT_EQ(run_ok(repo, {"config", "--get", "core.fsmonitor"}, true), "false\n");
  GitRun read;
  read.read_only = true;
  auto env = ostrel::git::git_environment(read);
  EXPECT_EQ(env["GIT_TERMINAL_PROMPT"], "0");
  EXPECT_EQ(env["GIT_OPTIONAL_LOCKS"], "0");
  // A run that is not a read must lack the variable altogether. count() checks that, where
  // indexing would insert an empty entry.
  EXPECT_EQ(ostrel::git::git_environment(GitRun{}).count("GIT_OPTIONAL_LOCKS"), 0u);
  GitRun edits;
  // nullopt removes a variable from the environment, a string sets it.
  edits.env = {{"GIT_EDITOR", std::nullopt}, {"X_OSTREL", "1"}};
  auto edited = ostrel::git::git_environment(edits);
  EXPECT_EQ(edited.count("GIT_EDITOR"), 0u);
  EXPECT_EQ(edited["X_OSTREL"], "1");
}

TEST_F(GitRunner, InheritedRepositoryVariablesNeverRedirectGit) {
  fs::create_directories(tmp.path / "elsewhere");
  ::setenv("GIT_DIR", (tmp.path / "elsewhere").c_str(), 1);
  ::setenv("GIT_INDEX_FILE", (tmp.path / "elsewhere" / "index").c_str(), 1);
  // The output is kept and compared only after the variables are unset. run_ok never returns early
  // from the test, so the cleanup is always reached.
  const std::string out = run_ok(repo, {"rev-parse", "--absolute-git-dir"});
  ::unsetenv("GIT_DIR");
  ::unsetenv("GIT_INDEX_FILE");
  EXPECT_EQ(out, (repo / ".git").string() + "\n");
}

TEST_F(GitRunner, FixedDiffOptionsOverrideTheUsersDiffConfiguration) {
  // Either setting would change the text: the first drops the a/ and b/ prefixes, the second
  // colours even piped output.
  run_ok(repo, {"config", "diff.noprefix", "true"});
  run_ok(repo, {"config", "color.diff", "always"});
  write(repo / "ab", "two\n");
  std::vector<std::string> args = {"diff"};
  for (auto option : ostrel::git::kFixedDiffOptions) args.emplace_back(option);
  args.push_back(ostrel::git::diff_context_option(0));
  const std::string out = run_ok(repo, args, true);
  EXPECT_NE(out.find("--- a/ab\n+++ b/ab\n@@ -1 +1 @@\n-one\n+two\n"), std::string::npos) << out;
  // The escape character starts every terminal colour sequence.
  EXPECT_EQ(out.find('\x1b'), std::string::npos) << out;
}

TEST_F(GitRunner, FailuresCarryGitsTrimmedErrorAndInputIsFed) {
  auto q = ostrel::git::run_git_query(git_in(repo, {"rev-parse", "--verify", "nosuch"}));
  ASSERT_FALSE(q.ok());
  EXPECT_EQ(q.error().code, ostrel::ErrorCode::kInternal);
  EXPECT_EQ(q.error().message, "fatal: Needed a single revision");

  GitRun hash_run = git_in(repo, {"hash-object", "--stdin"});
  hash_run.input = "one\n";
  auto hash = ostrel::git::run_git_query(hash_run);
  ASSERT_TRUE(hash.ok()) << hash.error().message;
  // The same bytes give the same blob id, so equality with the committed "one\n" shows that the
  // input reached git's stdin.
  EXPECT_EQ(*hash, run_ok(repo, {"rev-parse", "HEAD:ab"}));

  // No git can start in a folder that does not exist, yet the result must still carry an error
  // text.
  auto missing = ostrel::git::run_git(git_in(tmp.path / "no-such-folder", {"status"}));
  EXPECT_FALSE(missing.ok());
  EXPECT_FALSE(missing.error.empty());
}

TEST(GitArguments, NetworkCommandsAndOptionNames) {
  struct Case {
    std::vector<std::string> args;
    bool network;
  };
  // Options before the subcommand must be skipped together with their values: in "-C fetch status"
  // the word fetch is a folder and the command is status. For submodule, remote and maintenance
  // the words that follow decide, and an empty list counts as no network.
  for (const Case& c : std::vector<Case>{{{"fetch", "origin"}, true},
                                         {{"-c", "x=y", "push"}, true},
                                         {{"-C", "fetch", "status"}, false},
                                         {{"submodule", "--quiet", "update"}, true},
                                         {{"submodule", "status"}, false},
                                         {{"remote", "show", "origin"}, true},
                                         {{"remote", "add", "o", "u"}, false},
                                         {{"ls-remote"}, true},
                                         {{"maintenance", "run", "--task=prefetch"}, true},
                                         {{"maintenance", "run", "--task=commit-graph"}, false},
                                         {{"diff"}, false},
                                         {{}, false}}) {
    EXPECT_EQ(ostrel::git::git_reaches_network(c.args), c.network) << (c.args.empty() ? "" : c.args[0]);
  }
  GitRun status = git_in({}, {"status"});
  status.read_only = true;
  // The settings come before the subcommand, where git accepts -c as a global option.
  EXPECT_EQ(ostrel::git::git_argv(status),
            (std::vector<std::string>{"git", "-c", "core.fsmonitor=false", "-c", "log.showSignature=false", "status"}));
  EXPECT_EQ(ostrel::git::refuse_option_name("--force", "branch name"), "branch name must not begin with \"-\"");
  // Only a leading dash is refused; one after a slash cannot be read as an option.
  EXPECT_FALSE(ostrel::git::refuse_option_name("feature/-x", "branch name"));
}

// git runs the repository's hooks (and filters, fsmonitor): none of them may see the token,
// even when a caller passes it on.
TEST_F(GitRunner, HooksNeverSeeTheServiceToken) {
  const fs::path seen = tmp.path / "hook-env";
  write(repo / ".git" / "hooks" / "pre-commit", "#!/bin/sh\nenv > '" + seen.string() + "'\n");
  // Git skips a hook that is not executable, and the file read below would then never be written.
  fs::permissions(repo / ".git" / "hooks" / "pre-commit", fs::perms::owner_all);
  ::setenv("OSTREL_SERVICE_TOKEN", "secret-token", 1);
  GitRun commit = git_in(repo, {"commit", "-q", "--allow-empty", "-m", "two"});
  // The token arrives by two routes, inherited and set by the caller. X_OSTREL takes the second
  // one and must get through.
  commit.env = {{"OSTREL_SERVICE_TOKEN", "secret-token"}, {"X_OSTREL", "1"}};
  const auto r = ostrel::git::run_git(commit);
  ::unsetenv("OSTREL_SERVICE_TOKEN");
  ASSERT_TRUE(r.ok()) << r.error;
  std::ifstream in(seen);
  const std::string env((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // This keeps the next two checks meaningful, since an empty file would satisfy them.
  EXPECT_NE(env.find("X_OSTREL=1"), std::string::npos) << "the hook ran with our environment";
  EXPECT_EQ(env.find("secret-token"), std::string::npos) << env;
  EXPECT_EQ(env.find("OSTREL_SERVICE_TOKEN"), std::string::npos) << env;
}

}  // namespace
