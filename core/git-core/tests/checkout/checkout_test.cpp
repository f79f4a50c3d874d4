// Checkout against git on an identical twin clone, and the automatic stash around it: no target
// is ever read as a path or an option, and no local change is lost.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "checkout/checkout.h"
#include "repo/registry.h"
#include "service/repository_service.h"
#include "tests/support/fixture.h"
#include "tests/support/repo_state.h"

namespace ostrel::git_core::checkout {
namespace {

using namespace gitclient::v1;
using testing::commit_file;
using testing::git;
using testing::init_repo;
using testing::repo_state;
using testing::run;
using testing::TempDir;
namespace fs = std::filesystem;

// Built during static initialization, so the environment chain runs before the fixtures below
// start any git process.
const auto kCheckoutEnv = testing::GitEnvironment().own_home().test_identity().fixed_dates().add();

// origin has main (README.md), side (side.txt), tag v0 on main; work and twin are clones of it.
struct CheckoutFixture {
  TempDir dir;
  TempDir run_dir;
  ServiceContext ctx;
  // svc is constructed on ctx before init_context has filled it, so no rpc may be made until the
  // constructor body has run. Members are destroyed in reverse, which ends svc before ctx and
  // removes the temporary folders last.
  service::RepositoryServiceImpl svc{ctx};
  fs::path work, twin;
  std::string id, first_commit;
  grpc::ServerContext rpc_ctx;

  // Both clones are taken once seed is back on main, so each starts on main and knows side only as
  // origin/side. Only work is registered with the service; twin is changed by plain git alone and
  // serves as the reference.
  CheckoutFixture() {
    init_context(ctx, run_dir.path);
    auto seed = dir.path / "seed";
    init_repo(seed);
    first_commit = commit_file(seed, "README.md", "hello\n", "base");
    git(seed, {"tag", "-a", "-m", "zero", "v0"});
    git(seed, {"checkout", "-q", "-b", "side"});
    commit_file(seed, "side.txt", "side\n", "side");
    git(seed, {"checkout", "-q", "main"});
    commit_file(seed, "README.md", "hello again\n", "second");
    work = dir.path / "work";
    twin = dir.path / "twin";
    git(dir.path, {"clone", "-q", seed.string(), work.string()});
    git(dir.path, {"clone", "-q", seed.string(), twin.string()});
    id = repo::register_repo(ctx, work);
  }

  // Goes through the Checkout rpc handler directly, without a server. A failed status is returned
  // unjudged, so callers can check refusals; the success text is checked here for each call that
  // succeeds.
  grpc::Status checkout(const std::string& target, bool create = false, bool force = false, bool stash = false) {
    CheckoutRequest req;
    req.mutable_repo_id()->set_value(id);
    req.set_target(target);
    req.set_create_branch(create);
    req.set_force(force);
    req.set_auto_stash(stash);
    CheckoutResponse resp;
    auto st = svc.Checkout(&rpc_ctx, &req, &resp);
    if (st.ok()) { EXPECT_EQ(resp.message(), "Checkout successful"); }
    return st;
  }
  // Covers the upstream settings that --track writes, such as branch.side.remote and
  // branch.side.merge. Both clones have the same origin, so the text must match exactly.
  std::string branch_config(const fs::path& r) { return run({"git", "config", "--get-regexp", "^branch\\."}, r).out; }
};

// The cases share one fixture and run in order, each starting from the state the last one left.
// The first creates the local branch side, which is why the fifth, although it asks for creation,
// must only switch to it. Reordering the list changes what is tested.
TEST(Checkout, TargetsMatchGitOnTheTwin) {
  struct Case {
    std::string target;
    bool create;
    std::vector<std::string> twin_args;
  };
  const std::vector<Case> cases{
      {"origin/side", true, {"checkout", "-q", "--track", "-b", "side", "refs/remotes/origin/side"}},
      {"main", false, {"checkout", "-q", "main"}},
      {"refs/heads/side", false, {"checkout", "-q", "side"}},
      {"refs/tags/v0", false, {"checkout", "-q", "v0"}},
      {"refs/remotes/origin/side", true, {"checkout", "-q", "side"}},  // the local branch exists: a switch
      {"", false, {}},
      {"fresh", true, {"checkout", "-q", "-b", "fresh"}},
  };
  CheckoutFixture f;
  for (const auto& c : cases) {
    // An empty target is a marker within this table and is not sent to the service: the commit id
    // exists only once the fixture is built, after the table.
    if (c.target.empty()) {
      // A commit id, detached.
      ASSERT_TRUE(f.checkout(f.first_commit).ok());
      git(f.twin, {"checkout", "-q", f.first_commit});
    } else {
      auto st = f.checkout(c.target, c.create);
      ASSERT_TRUE(st.ok()) << c.target << ": " << st.error_message();
      git(f.twin, c.twin_args);
    }
    EXPECT_EQ(repo_state(f.work), repo_state(f.twin)) << c.target;
    EXPECT_EQ(f.branch_config(f.work), f.branch_config(f.twin)) << c.target;
  }
}

// README.md is a tracked file with an unsaved edit, so a plain "git checkout README.md" would
// restore it and lose "my edit". The service must look it up as a revision only, fail, and leave
// the state as recorded in before.
TEST(Checkout, AFileNameOrAnOptionIsNeverATargetAndEditsStay) {
  CheckoutFixture f;
  testing::write(f.work / "README.md", "my edit\n");
  const std::string before = repo_state(f.work);
  auto st = f.checkout("README.md");
  EXPECT_EQ(st.error_code(), grpc::StatusCode::INTERNAL);
  EXPECT_NE(st.error_message().find("README.md"), std::string::npos) << st.error_message();
  // These are refused by their form with INVALID_ARGUMENT, with and without branch creation, even
  // with a blank in front of the dash. An ordinary unknown name passes that check and fails later
  // with INTERNAL.
  for (std::string bad : {"-x", "--orphan=x", " -f"}) {
    for (bool create : {false, true}) {
      st = f.checkout(bad, create);
      EXPECT_EQ(st.error_code(), grpc::StatusCode::INVALID_ARGUMENT) << bad;
    }
  }
  EXPECT_EQ(f.checkout("no-such-thing").error_code(), grpc::StatusCode::INTERNAL);
  EXPECT_EQ(repo_state(f.work), before);
}

TEST(Checkout, AutoStashRoundTripFindsItsOwnEntryWhileAHookStashesAnother) {
  CheckoutFixture f;
  // The post-checkout hook pushes a stash of its own on top of ours.
  auto hook = f.work / ".git" / "hooks" / "post-checkout";
  // When the hook runs, the automatic stash has already taken staged.txt and new.txt, so the hook
  // stashes just its hook.txt. That entry becomes stash@{0} and pushes the service's own to
  // stash@{1}: popping the top one would bring back the wrong files.
  testing::write(hook, "#!/bin/sh\necho hook > hook.txt\ngit stash push -q -u -m hook-stash\n");
  ::chmod(hook.c_str(), 0755);
  testing::write(f.work / "staged.txt", "staged\n");
  git(f.work, {"add", "staged.txt"});
  testing::write(f.work / "new.txt", "untracked\n");
  ASSERT_TRUE(f.checkout("side", false, false, true).ok());
  EXPECT_EQ(run({"git", "symbolic-ref", "HEAD"}, f.work).out, "refs/heads/side\n");
  EXPECT_EQ(run({"cat", "staged.txt"}, f.work).out, "staged\n");
  EXPECT_EQ(run({"cat", "new.txt"}, f.work).out, "untracked\n");
  EXPECT_EQ(run({"git", "stash", "list", "--format=%s"}, f.work).out, "On side: hook-stash\n");
  // A clean tree stashes nothing and pops nothing.
  git(f.work, {"stash", "drop", "-q"});
  // The hard reset drops staged.txt but leaves untracked files, so new.txt is removed by hand. The
  // hook must go as well, or it would stash again during the switch and the list would not be
  // empty.
  git(f.work, {"reset", "-q", "--hard"});
  fs::remove(f.work / "new.txt");
  fs::remove(hook);
  ASSERT_TRUE(f.checkout("main", false, false, true).ok());
  EXPECT_EQ(run({"git", "stash", "list"}, f.work).out, "");
}

TEST(Checkout, ForcedCheckoutWhoseAutoStashFailsIsRefusedAndKeepsEveryChange) {
  CheckoutFixture f;
  // mine starts from the base README.md and rewrites the same line that origin/main changed, so
  // the cherry-pick below must conflict.
  git(f.work, {"checkout", "-q", "-b", "mine", "origin/side"});
  commit_file(f.work, "README.md", "mine\n", "mine");
  // An unmerged index: git cannot stash it.
  EXPECT_NE(run({"git", "cherry-pick", "origin/main"}, f.work).status, 0);
  testing::write(f.work / "other.txt", "precious\n");
  const std::string before = repo_state(f.work);
  // Stage 2 is our side of a conflict in the index, so this confirms that the index really is
  // unmerged before the checkout is tried.
  ASSERT_NE(before.find(" 2\tREADME.md"), std::string::npos) << before;
  // With force alone git would throw the conflicted state away. Since a stash was asked for too,
  // its failure has to stop the checkout before anything is touched.
  auto st = f.checkout("side", false, true, true);
  EXPECT_EQ(st.error_code(), grpc::StatusCode::FAILED_PRECONDITION);
  EXPECT_EQ(st.error_message().rfind("Auto-stash failed: ", 0), 0u) << st.error_message();
  EXPECT_EQ(repo_state(f.work), before);
}

// The target stays empty in both calls, yet the answers are about the repository: its id is
// checked first.
TEST(Checkout, FrameTexts) {
  CheckoutFixture f;
  CheckoutRequest req;
  CheckoutResponse resp;
  EXPECT_EQ(f.svc.Checkout(&f.rpc_ctx, &req, &resp).error_message(), "repo_id required");
  req.mutable_repo_id()->set_value("nope");
  EXPECT_EQ(f.svc.Checkout(&f.rpc_ctx, &req, &resp).error_message(), "repo not found");
}

}  // namespace
}  // namespace ostrel::git_core::checkout
