// What follows a merge or pull that moved HEAD: the environment health check proposes the matching
// rules (only when hooks are enabled), and the submodule follow-up brings a clean checked-out
// submodule to the commit the new HEAD records, as `git submodule status` confirms.
#include <gtest/gtest.h>

#include "hooks/proposed_actions.h"
#include "repo/registry.h"
#include "tests/support/fixture.h"

namespace fs = std::filesystem;
using namespace gitclient::v1;
using namespace ostrel::git_core;
using namespace ostrel::git_core::testing;

namespace {

const auto kAfterChangeEnv = GitEnvironment().own_home().test_identity().own_repository().add();

grpc::Status merge(RepoFixture& f, const std::string& source, bool hooks, bool autopilot) {
  GitMergeRequest req;
  req.mutable_repo_id()->set_value(f.id);
  req.set_source(source);
  req.set_enable_hooks(hooks);
  req.set_submodule_autopilot(autopilot);
  SyncResponse resp;
  return f.svc.GitMerge(nullptr, &req, &resp);
}

TEST(RewriteAfterChange, MergeProposesMatchingRulesOnlyWithHooksEnabled) {
  RepoFixture f;
  write(f.repo / ".zazuvuro" / "hooks.json",
        R"({"hooks":[{"name":"Deps","triggers":["package.json"],"run":"npm ci"}]})");
  commit_file(f.repo, "package.json", "{}", "base");
  git(f.repo, {"checkout", "-q", "-b", "side"});
  commit_file(f.repo, "package.json", "{\"a\":1}", "dep a");
  commit_file(f.repo, "other.txt", "x", "other");
  git(f.repo, {"checkout", "-q", "main"});
  f.id = repo::register_repo(f.ctx, f.repo);
  auto sub = f.ctx.proposed_actions->subscribe(f.id);

  // Hooks off: HEAD moves, no check is started.
  ASSERT_TRUE(merge(f, "side~1", false, false).ok());
  f.ctx.background.wait_idle();
  EXPECT_FALSE(sub->next(std::chrono::steady_clock::now()));

  // Hooks on, but the change does not touch the trigger: guidance only, no rule.
  ASSERT_TRUE(merge(f, "side", true, false).ok());
  f.ctx.background.wait_idle();
  auto n = sub->next(std::chrono::steady_clock::now() + std::chrono::seconds(5));
  ASSERT_TRUE(n);
  for (const auto& a : n->actions()) EXPECT_NE(a.name(), "Deps");

  // A merge that changes package.json proposes the rule first.
  git(f.repo, {"reset", "-q", "--hard", "HEAD~2"});
  ASSERT_TRUE(merge(f, "side", true, false).ok());
  n = sub->next(std::chrono::steady_clock::now() + std::chrono::seconds(5));
  ASSERT_TRUE(n);
  ASSERT_GE(n->actions_size(), 1);
  EXPECT_EQ(n->actions(0).name(), "Deps");
  EXPECT_EQ(n->actions(0).run(), "npm ci");
}

// A library with two commits and a superproject "r" whose main records the first one while the
// branch "side" records the second; the checked-out submodule is at the first.
struct SubmoduleFixture : RepoFixture {
  fs::path lib = dir.path / "lib";
  std::string first, second;
  SubmoduleFixture() {
    // Local submodule remotes need this in the global configuration git reads.
    git(dir.path, {"config", "--file", empty_global_config(), "protocol.file.allow", "always"});
    init_repo(lib);
    first = commit_file(lib, "lib.txt", "1\n", "lib 1");
    second = commit_file(lib, "lib.txt", "2\n", "lib 2");
    commit_file(repo, "README", "super\n", "super");
    git(repo, {"submodule", "add", "-q", lib.string(), "deps/lib"});
    git(repo / "deps" / "lib", {"checkout", "-q", first});
    git(repo, {"commit", "-qam", "pin first"});
    git(repo, {"checkout", "-q", "-b", "side"});
    git(repo / "deps" / "lib", {"checkout", "-q", second});
    git(repo, {"commit", "-qam", "pin second"});
    git(repo, {"checkout", "-q", "main"});
    git(repo, {"submodule", "update", "-q"});
  }
  std::string checked_out(const fs::path& super) { return trimmed(git(super / "deps" / "lib", {"rev-parse", "HEAD"})); }
};

TEST(RewriteAfterChange, MergeMovingASubmodulePointerUpdatesTheSubmodule) {
  for (bool autopilot : {false, true}) {
    SubmoduleFixture f;
    f.id = repo::register_repo(f.ctx, f.repo);
    ASSERT_EQ(f.checked_out(f.repo), f.first);
    grpc::Status s = merge(f, "side", false, autopilot);
    ASSERT_TRUE(s.ok()) << s.error_message();
    EXPECT_EQ(trimmed(git(f.repo, {"rev-parse", "HEAD:deps/lib"})), f.second);
    EXPECT_EQ(f.checked_out(f.repo), autopilot ? f.second : f.first) << "autopilot " << autopilot;
    EXPECT_EQ(git(f.repo, {"submodule", "status"}).substr(0, 1), autopilot ? " " : "+");
  }
}

TEST(RewriteAfterChange, PullMovingASubmodulePointerUpdatesTheSubmodule) {
  SubmoduleFixture f;
  fs::path work = f.dir.path / "work";
  git(f.dir.path, {"clone", "-q", "--recurse-submodules", f.repo.string(), work.string()});
  ASSERT_EQ(f.checked_out(work), f.first);
  git(f.repo, {"checkout", "-q", "side"});
  git(f.repo, {"branch", "-q", "-f", "main", "side"});
  git(f.repo, {"checkout", "-q", "main"});
  f.id = repo::register_repo(f.ctx, work);
  SyncRequest req;
  req.mutable_repo_id()->set_value(f.id);
  req.set_submodule_autopilot(true);
  SyncResponse resp;
  grpc::Status s = f.svc.Pull(nullptr, &req, &resp);
  ASSERT_TRUE(s.ok()) << s.error_message();
  EXPECT_EQ(trimmed(git(work, {"rev-parse", "HEAD:deps/lib"})), f.second);
  EXPECT_EQ(f.checked_out(work), f.second);
  EXPECT_EQ(git(work, {"submodule", "status"}).substr(0, 1), " ");
}

// A fast-forward-only merge moves the branch to the source even when merge.ff asks for merge
// commits, and refuses a diverged source leaving HEAD and the work tree where they were.
TEST(RewriteMergeFastForwardOnly, MovesForwardOrRefusesWithoutAMergeCommit) {
  RepoFixture f;
  commit_file(f.repo, "a.txt", "1", "base");
  git(f.repo, {"checkout", "-q", "-b", "side"});
  commit_file(f.repo, "a.txt", "2", "ahead");
  git(f.repo, {"checkout", "-q", "main"});
  git(f.repo, {"config", "merge.ff", "false"});
  f.id = repo::register_repo(f.ctx, f.repo);
  GitMergeRequest req;
  req.mutable_repo_id()->set_value(f.id);
  req.set_source("side");
  req.set_ff_only(true);
  SyncResponse resp;
  ASSERT_TRUE(f.svc.GitMerge(nullptr, &req, &resp).ok());
  EXPECT_EQ(trimmed(git(f.repo, {"rev-parse", "HEAD"})), trimmed(git(f.repo, {"rev-parse", "side"})));

  commit_file(f.repo, "b.txt", "main only", "main moves on");
  git(f.repo, {"checkout", "-q", "side"});
  commit_file(f.repo, "c.txt", "side only", "side moves on");
  git(f.repo, {"checkout", "-q", "main"});
  std::string head = trimmed(git(f.repo, {"rev-parse", "HEAD"}));
  auto refused = f.svc.GitMerge(nullptr, &req, &resp);
  EXPECT_EQ(refused.error_code(), grpc::StatusCode::FAILED_PRECONDITION);
  EXPECT_NE(refused.error_message().find("Not possible to fast-forward"), std::string::npos) << refused.error_message();
  EXPECT_EQ(trimmed(git(f.repo, {"rev-parse", "HEAD"})), head);
  EXPECT_FALSE(fs::exists(f.repo / ".git" / "MERGE_HEAD"));
  EXPECT_EQ(git(f.repo, {"status", "--porcelain"}), "");
}

}  // namespace
