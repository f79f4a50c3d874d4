// The reasons git's own words give: real git fails each way on a scratch repository (and against
// a loopback server that refuses, or a port where nothing listens), and its standard error is read.
#include <gtest/gtest.h>

#include <functional>

#include "base/failure_reason.h"
#include "ostrel/git/handles.h"
#include "ostrel/common/testing/git_http_server.h"
#include "ostrel/common/testing/ports.h"
#include "ostrel/common/testing/temp_dir.h"
#include "tests/support/fixture.h"

namespace fs = std::filesystem;
using namespace ostrel::git_core;
using namespace ostrel::git_core::testing;
using ostrel::Error;
using ostrel::ErrorCode;
using ostrel::ErrorReason;

namespace {

// git's standard error of a command that must fail.
std::string failing_git(const fs::path& cwd, std::vector<std::string> args) {
  // Callers pass only git's arguments. An unexpected success is recorded as a test failure without
  // stopping the test, and the text is returned either way.
  args.insert(args.begin(), "git");
  CmdResult r = run(args, cwd);
  EXPECT_NE(r.status, 0) << ::testing::PrintToString(args);
  // Both streams are joined because git writes some refusals, such as "nothing to commit" and
  // merge conflicts, to standard output.
  return r.err + r.out;
}

// Gives a repository with one commit. Each case uses its own folder name, so none sees another's
// branches or edits.
fs::path repo_with_file(const fs::path& dir) {
  init_repo(dir);
  commit_file(dir, "file.txt", "one\n", "first");
  return dir;
}

// Two branches that change file.txt each their own way.
void diverge(const fs::path& repo, const std::string& branch) {
  // Starts from a commit on "main" and ends there again. Both sides replace the same single line
  // of file.txt, so the branch can neither be fast-forwarded nor merged without a conflict, and it
  // holds a commit "main" lacks.
  git(repo, {"checkout", "-q", "-b", branch});
  write(repo / "file.txt", branch + "\n");
  git(repo, {"commit", "-q", "-am", branch});
  git(repo, {"checkout", "-q", "main"});
  write(repo / "file.txt", "main\n");
  git(repo, {"commit", "-q", "-am", "main"});
}

// One way for git to fail: `fail` builds its scene below the shared temporary folder and returns
// the text, and `name` labels the case when the check fails.
struct Case {
  const char* name;
  std::function<std::string(const fs::path& root)> fail;
  ErrorReason reason;
};

TEST(GitFailureReason, ReadsRealGitFailures) {
  ostrel::testing::TempDir tmp;
  // The first case runs in the temporary folder itself, which is no repository; the others create
  // theirs below it.
  const Case cases[] = {
      {"not a repository", [](const fs::path& root) { return failing_git(root, {"status"}); },
       ErrorReason::kNotARepository},
      {"identity unknown",
       [](const fs::path& root) {
         // The change is staged so that the commit has content and the missing identity is what
         // stops it.
         fs::path r = repo_with_file(root / "identity");
         write(r / "file.txt", "two\n");
         git(r, {"add", "file.txt"});
         // `user.useConfigOnly` keeps git from making up an identity from the account and host
         // name, and the empty values override any configured one.
         return failing_git(
             r, {"-c", "user.useConfigOnly=true", "-c", "user.name=", "-c", "user.email=", "commit", "-m", "x"});
       },
       ErrorReason::kMissingIdentity},
      {"nothing to commit",
       [](const fs::path& root) {
         // An identity is supplied, so the clean working tree is the only reason left to refuse.
         return failing_git(repo_with_file(root / "clean"),
                            {"-c", "user.name=T", "-c", "user.email=t@e.test", "commit", "-m", "x"});
       },
       ErrorReason::kNothingToCommit},
      {"failing pre-commit hook",
       [](const fs::path& root) {
         fs::path r = repo_with_file(root / "hooked");
         write(r / ".git/hooks/pre-commit", "#!/bin/sh\necho 'pre-commit: trailing whitespace' >&2\nexit 1\n");
         // Git skips a hook that is not executable, and the commit would then succeed.
         fs::permissions(r / ".git/hooks/pre-commit", fs::perms::owner_all);
         write(r / "file.txt", "two \n");
         git(r, {"add", "file.txt"});
         return failing_git(r, {"-c", "user.name=T", "-c", "user.email=t@e.test", "commit", "-m", "x"});
       },
       ErrorReason::kHookFailed},
      {"merge conflict",
       [](const fs::path& root) {
         fs::path r = repo_with_file(root / "conflicted");
         diverge(r, "feature");
         // Both branches rewrote the same line, so the merge stops with a conflict. The identity
         // rules out a failure over a missing name.
         return failing_git(r, {"-c", "user.name=T", "-c", "user.email=t@e.test", "merge", "feature"});
       },
       ErrorReason::kConflict},
      {"checkout over a local change",
       [](const fs::path& root) {
         fs::path r = repo_with_file(root / "dirty");
         git(r, {"checkout", "-q", "-b", "other"});
         write(r / "file.txt", "other\n");
         git(r, {"commit", "-q", "-am", "other"});
         git(r, {"checkout", "-q", "main"});
         // The edit stays uncommitted, and switching to "other" would have to replace it.
         write(r / "file.txt", "local edit\n");
         return failing_git(r, {"checkout", "other"});
       },
       ErrorReason::kWouldOverwrite},
      {"unknown revision",
       [](const fs::path& root) {
         return failing_git(repo_with_file(root / "rev"), {"reset", "--hard", "nope"});
       },
       ErrorReason::kTargetNotFound},
      {"push without upstream",
       [](const fs::path& root) {
         // The remote exists and can be reached, but "topic" was never linked to a branch there,
         // so a push without arguments has no target.
         fs::path r = repo_with_file(root / "tracking");
         git(root, {"init", "-q", "--bare", (root / "tracking.git").string()});
         git(r, {"remote", "add", "origin", (root / "tracking.git").string()});
         git(r, {"checkout", "-q", "-b", "topic"});
         return failing_git(r, {"push"});
       },
       ErrorReason::kNoUpstream},
      {"push behind the remote",
       [](const fs::path& root) {
         fs::path r = repo_with_file(root / "behind");
         // The bare repository's HEAD is set to "main", so the clone made below has that branch
         // checked out.
         git(root, {"init", "-q", "--bare", "-b", "main", (root / "behind.git").string()});
         git(r, {"remote", "add", "origin", (root / "behind.git").string()});
         git(r, {"push", "-q", "origin", "main"});
         git(root, {"clone", "-q", (root / "behind.git").string(), (root / "ahead").string()});
         commit_file(root / "ahead", "file.txt", "ahead\n", "ahead");
         git(root / "ahead", {"push", "-q", "origin", "main"});
         // This commit builds on the old tip while the remote already has the clone's commit. The
         // repository has not fetched it, so the push is rejected.
         commit_file(r, "file.txt", "behind\n", "behind");
         return failing_git(r, {"push", "origin", "main"});
       },
       ErrorReason::kNonFastForward},
      {"merge that cannot fast-forward",
       [](const fs::path& root) {
         fs::path r = repo_with_file(root / "no-ff");
         diverge(r, "side");
         // The same reason as a rejected push, reached without a remote: "side" and "main" each
         // have a commit the other lacks.
         return failing_git(r, {"merge", "--ff-only", "side"});
       },
       ErrorReason::kNonFastForward},
      {"branch not fully merged",
       [](const fs::path& root) {
         fs::path r = repo_with_file(root / "unmerged");
         diverge(r, "topic");
         // The lower-case `-d` deletes only merged branches, and "topic" has a commit that "main"
         // doesn't contain.
         return failing_git(r, {"branch", "-d", "topic"});
       },
       ErrorReason::kNotMerged},
      {"branch exists",
       [](const fs::path& root) {
         fs::path r = repo_with_file(root / "branch-exists");
         git(r, {"branch", "taken"});
         // The first creation must succeed, so that the second fails only because the name is
         // taken.
         return failing_git(r, {"branch", "taken"});
       },
       ErrorReason::kAlreadyExists},
      {"tag exists",
       [](const fs::path& root) {
         fs::path r = repo_with_file(root / "tag-exists");
         git(r, {"tag", "v1"});
         return failing_git(r, {"tag", "v1"});
       },
       ErrorReason::kAlreadyExists},
      {"branch checked out in a worktree",
       [](const fs::path& root) {
         fs::path r = repo_with_file(root / "worktrees");
         git(r, {"branch", "topic"});
         git(r, {"worktree", "add", "-q", (root / "elsewhere").string(), "topic"});
         // `-D` would delete even an unmerged branch, so the refusal comes from the worktree that
         // has it checked out.
         return failing_git(r, {"branch", "-D", "topic"});
       },
       ErrorReason::kBranchInUse},
      {"worktree of a taken branch",
       [](const fs::path& root) {
         fs::path r = repo_with_file(root / "taken-branch");
         git(r, {"branch", "topic"});
         git(r, {"worktree", "add", "-q", (root / "first").string(), "topic"});
         // The same rule from the other side: a branch in use by the first worktree can't be
         // checked out in a second.
         return failing_git(r, {"worktree", "add", (root / "second").string(), "topic"});
       },
       ErrorReason::kBranchInUse},
      {"remove the main worktree",
       [](const fs::path& root) {
         fs::path r = repo_with_file(root / "main-tree");
         // Git removes linked worktrees only, never the main one, and this refusal counts as a
         // busy worktree.
         return failing_git(r, {"worktree", "remove", r.string()});
       },
       ErrorReason::kWorktreeBusy},
      {"remote refuses the credentials",
       [](const fs::path& root) {
         ostrel::testing::GitHttpServer server(root, "user", "secret");
         // The empty `credential.helper` clears the helpers configured on the machine, so none can
         // answer for the user. The server lives until the lambda returns, which is after git has
         // finished.
         return failing_git(root, {"-c", "credential.helper=", "ls-remote", server.url("x.git")});
       },
       ErrorReason::kAuthFailed},
      // What the caller named (a folder, a branch, a file) says nothing about why git failed, even
      // where it spells a reason's word; the text comes as the service reports it, folder first.
      {"branch called unmerged in a folder called network, not fully merged",
       [](const fs::path& root) {
         // Folder and branch together spell "network", "conflict" and "unmerged", yet the reason
         // has to come from git's own words about the branch not being fully merged.
         fs::path r = repo_with_file(root / "network conflict");
         diverge(r, "unmerged");
         return ostrel::git::git_failure("GIT.BRANCH.DELETE_FAILED", r.string(),
                                         failing_git(r, {"branch", "-d", "unmerged"}))
             .message;
       },
       ErrorReason::kNotMerged},
      {"checkout over a local change to a file called conflict",
       [](const fs::path& root) {
         fs::path r = repo_with_file(root / "named-file");
         // The file is committed on "main" first, so both branches track it. Git then lists
         // "conflict" as a file that would be overwritten, which must not read as a merge
         // conflict.
         write(r / "conflict", "one\n");
         git(r, {"add", "conflict"});
         git(r, {"commit", "-qm", "add"});
         git(r, {"checkout", "-q", "-b", "other"});
         write(r / "conflict", "other\n");
         git(r, {"commit", "-q", "-am", "other"});
         git(r, {"checkout", "-q", "main"});
         write(r / "conflict", "local edit\n");
         return failing_git(r, {"checkout", "other"});
       },
       ErrorReason::kWouldOverwrite},
      {"push of a branch called conflict without upstream",
       [](const fs::path& root) {
         fs::path r = repo_with_file(root / "named-branch");
         git(root, {"init", "-q", "--bare", (root / "named-branch.git").string()});
         git(r, {"remote", "add", "origin", (root / "named-branch.git").string()});
         // Git repeats the branch name in its message, so "conflict" appears there although
         // nothing conflicts.
         git(r, {"checkout", "-q", "-b", "conflict"});
         return failing_git(r, {"push"});
       },
       ErrorReason::kNoUpstream},
      {"nothing listens",
       [](const fs::path& root) {
         // Nothing is started on the free port, so the connection is refused on this machine and
         // the case needs no outside network.
         int port = ostrel::testing::free_loopback_port();
         return failing_git(root, {"ls-remote", "http://127.0.0.1:" + std::to_string(port) + "/x.git"});
       },
       ErrorReason::kNetwork},
  };
  for (const auto& c : cases) {
    std::string text = c.fail(tmp.path);
    // Reasons are compared by name so that a mismatch prints words, and the text is added to show
    // what was read. A mismatch does not stop the loop, so the remaining cases still run.
    EXPECT_EQ(reason_name(git_failure_reason(text)), reason_name(c.reason)) << c.name << ": " << text;
  }
}

TEST(GitFailureReason, TheServiceOwnWordsAndOrder) {
  // Fixed texts, with no git run. Several hold words of two reasons and settle which one wins:
  // "blocked by repository policy: conflict markers" is a policy block, and a tag called 'network'
  // that already exists is not a network failure. Unknown and empty text give no reason.
  struct Own {
    const char* text;
    ErrorReason reason;
  } cases[] = {
      {"Merge has conflicts and requires resolution.", ErrorReason::kConflict},
      {"blocked by repository policy: conflict markers", ErrorReason::kPolicyBlocked},
      {"GIT.REPO.PUSH_FAILED: /r (! [rejected] main -> main (fetch first))", ErrorReason::kNonFastForward},
      {"something else went wrong", ErrorReason::kNone},
      {"GIT.TAG.CREATE_FAILED: /home/me/conflicts (fatal: tag 'network' already exists)", ErrorReason::kAlreadyExists},
      {"A local branch named \"pre-commit\" already exists.", ErrorReason::kAlreadyExists},
      // An apostrophe within a word quotes nothing.
      {"fatal: couldn't find remote ref; git can't push: non-fast-forward", ErrorReason::kNonFastForward},
      {"", ErrorReason::kNone},
  };
  for (const auto& c : cases) EXPECT_EQ(git_failure_reason(c.text), c.reason) << c.text;
  // A reason set where the failure arose stays.
  Error kept = with_git_reason(Error{ErrorCode::kAborted, "conflict", ErrorReason::kWouldOverwrite});
  // The message speaks of a conflict, but the reason given beforehand must come back unchanged.
  EXPECT_EQ(kept.reason, ErrorReason::kWouldOverwrite);
}

}  // namespace
