// Fetch, pull, push and remote changes against git itself: the service works on one clone, git on
// an identical twin, and both must end with the same references, HEAD, index and files (and, after
// a push, the same remote references).
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "context/context.h"
#include "base/libgit2.h"
#include "history/branch_index.h"
#include "repo/registry.h"
#include "service/repository_service.h"
#include "sync/operations.h"
#include "sync/seams.h"
#include "tests/support/fixture.h"
#include "tests/support/repo_state.h"

namespace ostrel::git_core::sync {
namespace {

using namespace gitclient::v1;
using testing::commit_file;
using testing::git;
using testing::init_repo;
using testing::run;
using testing::TempDir;
namespace fs = std::filesystem;

// Identity and dates fixed for the service's git children and the twin's, so commit ids match.
const auto kSyncEnv = testing::GitEnvironment().own_home().test_identity().fixed_dates().own_repository().add();

// The text that work and twin are compared by. Tests call it again after each step, because a
// value taken before a sync doesn't follow later changes.
std::string snapshot(const fs::path& repo) { return testing::repo_state(repo); }

// for-each-ref sorts by reference name, so two bare repositories with equal references print equal
// text whatever order the references were created in. HEAD itself is not part of the list.
std::string remote_refs(const fs::path& bare) {
  return run({"git", "for-each-ref", "--format=%(refname) %(objectname)"}, bare).out;
}

// Records the restore-point calls of a pull.
struct RecordingSeams final : SyncSeams {
  // Mutable because the overridden methods are const. The entries stay in call order, so a test
  // can check that prepare came first and which of finalize or cleanup followed.
  mutable std::vector<std::string> calls;
  // Hands out fixed names and writes no reference to the repository. The twin has no restore
  // point, so a real reference here would make the two snapshots differ.
  Result<std::optional<PendingRestorePoint>> prepare_restore_point(git_repository*, std::string_view,
                                                                   std::string_view text) const override {
    calls.push_back("prepare " + std::string(text));
    PendingRestorePoint pending;
    pending.before_ref = "refs/ostrel/rebase/1-a/before";
    pending.after_ref = "refs/ostrel/rebase/1-a/after";
    return std::optional<PendingRestorePoint>(std::move(pending));
  }
  // Succeeds without creating the after reference, so a pull that reaches this step can still
  // report success.
  Result<> finalize_restore_point(git_repository*, std::string_view, const PendingRestorePoint&,
                                  std::string_view text) const override {
    calls.push_back("finalize " + std::string(text));
    return success();
  }
  // Records the before reference instead of a text, which shows that the pull handed back the same
  // pending restore point it got from prepare.
  void cleanup_restore_point(git_repository*, const PendingRestorePoint& p) const override {
    calls.push_back("cleanup " + p.before_ref);
  }
  // The health check and the submodule sync do nothing here and leave no entry in calls, so the
  // expected lists hold restore-point steps only.
  void schedule_environment_health_check(bool, const fs::path&, std::string_view, std::string_view,
                                         std::string_view) const override {}
  Result<> post_operation_submodule_sync(const fs::path&, std::string_view) const override { return success(); }
};

enum class Kind { kPath, kFileUrl, kRelative };

// origin.git and twin_origin.git are identical bare repositories; work and twin clone them with
// the remote written as `kind` says, and the service works on work.
struct SyncFixture {
  // Declaration order matters: svc is built from ctx, so ctx comes first. Members are destroyed in
  // reverse order, so both folders outlive the context and the service that use them.
  TempDir dir;
  TempDir run_dir;
  ServiceContext ctx;
  service::RepositoryServiceImpl svc{ctx};
  fs::path seed, origin, twin_origin, work, twin;
  // The registry id of work. The twin is never registered, so only git commands change it.
  std::string id;
  grpc::ServerContext rpc_ctx;

  // Everything starts from one seed commit, so the origins and both clones share the same ids
  // before a test adds its own commits.
  explicit SyncFixture(Kind kind = Kind::kPath) {
    init_context(ctx, run_dir.path);
    seed = dir.path / "seed";
    init_repo(seed);
    commit_file(seed, "README.md", "hello\n", "base");
    // The branch and the tag must exist before the bare clones are made, since that is how both
    // origins get them. At this point side and main name the same commit.
    git(seed, {"branch", "side"});
    git(seed, {"tag", "v0"});
    origin = dir.path / "origin.git";
    twin_origin = dir.path / "twin_origin.git";
    git(dir.path, {"clone", "-q", "--bare", seed.string(), origin.string()});
    git(dir.path, {"clone", "-q", "--bare", seed.string(), twin_origin.string()});
    work = dir.path / "work";
    twin = dir.path / "twin";
    git(dir.path, {"clone", "-q", url_of(origin, kind), work.string()});
    git(dir.path, {"clone", "-q", url_of(twin_origin, kind), twin.string()});
    // git clone stores an absolute path for a local source even when given a relative one, so the
    // relative form has to be written into the config afterwards.
    if (kind == Kind::kRelative) {
      git(work, {"remote", "set-url", "origin", "../origin.git"});
      git(twin, {"remote", "set-url", "origin", "../twin_origin.git"});
    }
    id = repo::register_repo(ctx, work);
  }

  static std::string url_of(const fs::path& p, Kind kind) {
    return kind == Kind::kFileUrl ? "file://" + p.string() : p.string();
  }

  // The same commit on both origins (through a scratch clone of each), as another user would.
  void upstream_commit(const std::string& branch, const std::string& file, const std::string& content) {
    // Both commits get the same id only if the branch is at the same commit on the two origins
    // beforehand, as parent, content, identity and dates then all agree.
    for (const auto& bare : {origin, twin_origin}) {
      auto scratch = dir.path / ("scratch-" + bare.filename().string());
      // The scratch folder name depends only on the origin, so a second call meets the folder of
      // the first, and git refuses to clone into a folder that isn't empty.
      fs::remove_all(scratch);
      git(dir.path, {"clone", "-q", "-b", branch, bare.string(), scratch.string()});
      commit_file(scratch, file, content, "upstream " + file);
      git(scratch, {"push", "-q", "origin", branch});
    }
  }
  // Commits on whatever each clone has checked out. Tests that switch branches must switch both
  // clones first, or the ids and the snapshots part ways.
  void local_commit(const std::string& file, const std::string& content) {
    commit_file(work, file, content, "local " + file);
    commit_file(twin, file, content, "local " + file);
  }

  // Runs Fetch, Pull or Push through the service's own entry point and turns the status into a
  // Result. The request is taken by value, so adding the repository id leaves the caller's copy
  // alone.
  Result<std::string> call(grpc::Status (service::RepositoryServiceImpl::*method)(grpc::ServerContext*,
                                                                                  const SyncRequest*, SyncResponse*),
                           SyncRequest req) {
    req.mutable_repo_id()->set_value(id);
    SyncResponse resp;
    auto st = (svc.*method)(&rpc_ctx, &req, &resp);
    // The cast keeps the number of the gRPC status code, so tests can compare it with ErrorCode
    // values directly.
    if (!st.ok()) return Error{static_cast<ErrorCode>(st.error_code()), st.error_message()};
    return resp.message();
  }
};

// An empty remote or branch leaves the choice to the service, which has to pick what git would
// pick or refuse.
SyncRequest sync_request(std::string remote = {}, std::string branch = {}) {
  SyncRequest r;
  r.set_remote(std::move(remote));
  r.set_branch(std::move(branch));
  return r;
}

class FetchByKind : public ::testing::TestWithParam<Kind> {};

TEST_P(FetchByKind, MatchesGitFetchOnTheTwin) {
  SyncFixture f(GetParam());
  // A second remote that the checked-out branch tracks is chosen over origin.
  auto up = f.dir.path / "up.git", twin_up = f.dir.path / "twin_up.git";
  git(f.dir.path, {"clone", "-q", "--bare", f.origin.string(), up.string()});
  git(f.dir.path, {"clone", "-q", "--bare", f.twin_origin.string(), twin_up.string()});
  auto scratch = f.dir.path / "up-scratch", twin_scratch = f.dir.path / "twin-up-scratch";
  // The extra commit puts up ahead of origin. Fetching from the wrong remote would therefore leave
  // the clone without it, and the snapshots would differ.
  for (auto [bare, s] : {std::pair{up, scratch}, std::pair{twin_up, twin_scratch}}) {
    git(f.dir.path, {"clone", "-q", bare.string(), s.string()});
    commit_file(s, "up.txt", "up\n", "on up");
    git(s, {"push", "-q", "origin", "main"});
  }
  git(f.work,
      {"remote", "add", "up", SyncFixture::url_of(up, GetParam() == Kind::kFileUrl ? Kind::kFileUrl : Kind::kPath)});
  git(f.twin, {"remote", "add", "up",
               SyncFixture::url_of(twin_up, GetParam() == Kind::kFileUrl ? Kind::kFileUrl : Kind::kPath)});
  // git fetch without arguments reads this setting for the checked-out branch, and the service
  // must follow it too when the request names no remote.
  for (auto r : {f.work, f.twin}) git(r, {"config", "branch.main.remote", "up"});
  ASSERT_EQ(*f.call(&service::RepositoryServiceImpl::Fetch, sync_request()), "Fetched");
  git(f.twin, {"fetch", "-q"});
  EXPECT_EQ(snapshot(f.work), snapshot(f.twin));
  // Equal snapshots alone would also pass if neither side had fetched a thing, so the new
  // reference is looked for by name.
  EXPECT_NE(snapshot(f.work).find("refs/remotes/up/main"), std::string::npos);

  // A force-pushed remote branch replaces the remote-tracking reference.
  f.upstream_commit("side", "s.txt", "one\n");
  // Amending replaces the tip with a commit that doesn't descend from it, so the push needs
  // --force. The same rewrite on both origins gives the same new id.
  for (const auto& bare : {f.origin, f.twin_origin}) {
    auto s = f.dir.path / ("force-" + bare.filename().string());
    git(f.dir.path, {"clone", "-q", "-b", "side", bare.string(), s.string()});
    git(s, {"commit", "-q", "--amend", "-m", "rewritten"});
    git(s, {"push", "-q", "--force", "origin", "side"});
  }
  ASSERT_TRUE(f.call(&service::RepositoryServiceImpl::Fetch, sync_request("origin")).ok());
  git(f.twin, {"fetch", "-q", "origin"});
  EXPECT_EQ(snapshot(f.work), snapshot(f.twin));
}

INSTANTIATE_TEST_SUITE_P(Remotes, FetchByKind, ::testing::Values(Kind::kPath, Kind::kFileUrl, Kind::kRelative));

// The commit-to-branch index after each sync names what git's references name, whether the sync
// moved references, moved none, or a program outside the service moved some before it.
TEST(Fetch, BranchIndexFollowsTheReferences) {
  SyncFixture f;
  {
    // The inner block closes this repository handle before the service starts to work on the same
    // clone.
    auto repo = open_repository(f.work);
    ASSERT_TRUE(repo.ok());
    // Zero is the success value. The index is filled before the first sync, so the checks below
    // are about how a sync updates it rather than how it is first built.
    ASSERT_EQ(history::BranchSequencer::index_branches(f.ctx, repo->get(), f.id), 0);
  }
  // Asks the index for the reference names at a revision. rev-parse ends its output with a
  // newline, which has to go because the lookup takes the bare commit id.
  auto names_at = [&](const std::string& rev) {
    std::string commit = git(f.work, {"rev-parse", rev});
    while (!commit.empty() && commit.back() == '\n') commit.pop_back();
    return history::BranchSequencer::get_branches(f.ctx, f.id, commit);
  };
  auto has = [](const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  };
  f.upstream_commit("side", "s.txt", "one\n");
  ASSERT_TRUE(f.call(&service::RepositoryServiceImpl::Fetch, sync_request("origin")).ok());
  EXPECT_TRUE(has(names_at("origin/side"), "refs/remotes/origin/side"));
  // Before the fetch, origin/side and main were at the same base commit. The index must therefore
  // drop the old entry as well as add the new one.
  EXPECT_FALSE(has(names_at("main"), "refs/remotes/origin/side"));

  // Up to date: the index stays as it was, and right.
  ASSERT_TRUE(f.call(&service::RepositoryServiceImpl::Fetch, sync_request("origin")).ok());
  EXPECT_TRUE(history::BranchSequencer::is_ready(f.ctx, f.id));
  EXPECT_TRUE(has(names_at("origin/side"), "refs/remotes/origin/side"));

  // A branch made by git itself, then a sync that moves nothing: the index names it.
  git(f.work, {"branch", "made-outside", "origin/side"});
  // This fetch finds nothing new at the remote, so an index refreshed only when the fetch itself
  // moves references would miss the new branch.
  ASSERT_TRUE(f.call(&service::RepositoryServiceImpl::Fetch, sync_request("origin")).ok());
  EXPECT_TRUE(has(names_at("origin/side"), "refs/heads/made-outside"));

  f.local_commit("l.txt", "local\n");
  ASSERT_TRUE(f.call(&service::RepositoryServiceImpl::Push, sync_request("origin", "main")).ok());
  // A push moves a reference in the local clone too: origin/main advances to the pushed commit, so
  // HEAD's commit carries both names.
  auto at_head = names_at("HEAD");
  EXPECT_TRUE(has(at_head, "refs/heads/main"));
  EXPECT_TRUE(has(at_head, "refs/remotes/origin/main"));
}

TEST(Fetch, OriginFallbackOnDetachedHeadAndOneBranchFromALocalRemote) {
  SyncFixture f;
  // Both branches move upstream. If the one-branch fetch below took everything, origin/main would
  // move as well and no longer match the twin.
  f.upstream_commit("main", "m.txt", "m\n");
  f.upstream_commit("side", "s.txt", "s\n");
  // With a detached HEAD there is no current branch whose configured remote could be used, which
  // leaves origin as the choice.
  git(f.work, {"checkout", "-q", "--detach"});
  git(f.twin, {"checkout", "-q", "--detach"});
  // Only the named branch is fetched.
  ASSERT_TRUE(f.call(&service::RepositoryServiceImpl::Fetch, sync_request("", " side ")).ok());
  // The full refspec limits the twin to side. The service was given the name with spaces around it
  // and must trim it to reach the same result.
  git(f.twin, {"fetch", "-q", "origin", "refs/heads/side:refs/remotes/origin/side"});
  EXPECT_EQ(snapshot(f.work), snapshot(f.twin));
  // With no branch named, the fetch takes the rest, so origin/main now catches up as well.
  ASSERT_TRUE(f.call(&service::RepositoryServiceImpl::Fetch, sync_request()).ok());
  git(f.twin, {"fetch", "-q", "origin"});
  EXPECT_EQ(snapshot(f.work), snapshot(f.twin));
}

// Local remotes in a folder whose name has a space, written as a path and as a file:// URL.
TEST(Fetch, LocalRemoteInAFolderWithASpace) {
  SyncFixture f;
  f.upstream_commit("main", "m.txt", "m\n");
  f.upstream_commit("side", "s.txt", "s\n");
  const fs::path spaced = f.dir.path / "remote dir";
  // Each clone gets two remotes for one bare copy, for example "remote dir/origin.git copy". The
  // URL form keeps its spaces as they are, without percent-encoding. The copies are made after the
  // upstream commits and so contain them.
  for (auto [repo, bare] : {std::pair{f.work, f.origin}, std::pair{f.twin, f.twin_origin}}) {
    const fs::path copy = spaced / (bare.filename().string() + " copy");
    git(f.dir.path, {"clone", "-q", "--bare", bare.string(), copy.string()});
    git(repo, {"remote", "add", "spaced", copy.string()});
    git(repo, {"remote", "add", "spaced-url", "file://" + copy.string()});
  }
  ASSERT_TRUE(f.call(&service::RepositoryServiceImpl::Fetch, sync_request("spaced")).ok());
  git(f.twin, {"fetch", "-q", "spaced"});
  EXPECT_EQ(snapshot(f.work), snapshot(f.twin));
  EXPECT_NE(snapshot(f.work).find("refs/remotes/spaced/side"), std::string::npos);
  auto r = f.call(&service::RepositoryServiceImpl::Fetch, sync_request("spaced-url", "main"));
  ASSERT_TRUE(r.ok()) << r.error().message;
  // Only main was asked for through the URL remote, so the twin needs a refspec that leaves side
  // out.
  git(f.twin, {"fetch", "-q", "spaced-url", "refs/heads/main:refs/remotes/spaced-url/main"});
  EXPECT_EQ(snapshot(f.work), snapshot(f.twin));
  EXPECT_NE(snapshot(f.work).find("refs/remotes/spaced-url/main"), std::string::npos);
}

TEST(Fetch, RefusesOptionLikeNamesAndReportsGitsTextForUnknownRemotes) {
  SyncFixture f;
  const std::string before = snapshot(f.work);
  // Passed on to git, a name starting with a dash would be read as an option, so it has to be
  // refused as an invalid argument.
  auto r = f.call(&service::RepositoryServiceImpl::Fetch, sync_request("--upload-pack=touch x"));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().code, ErrorCode::kInvalidArgument);
  // This name is well formed but not configured. The failure comes back as an internal error whose
  // message still contains the name that was asked for.
  r = f.call(&service::RepositoryServiceImpl::Fetch, sync_request("nowhere"));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().code, ErrorCode::kInternal);
  EXPECT_NE(r.error().message.find("nowhere"), std::string::npos) << r.error().message;
  EXPECT_EQ(snapshot(f.work), before);
}

TEST(Pull, FastForwardsAndRefusesADivergedBranchWithoutChangingAnything) {
  SyncFixture f;
  f.upstream_commit("main", "m.txt", "m\n");
  ASSERT_EQ(*f.call(&service::RepositoryServiceImpl::Pull, sync_request()), "Pulled");
  git(f.twin, {"pull", "-q", "--ff-only"});
  EXPECT_EQ(snapshot(f.work), snapshot(f.twin));

  // One new commit on each side of the shared base makes a fast-forward impossible. The untracked
  // file shows whether the failed pull disturbs the working tree.
  f.upstream_commit("main", "m2.txt", "m2\n");
  f.local_commit("l.txt", "l\n");
  testing::write(f.work / "dirty.txt", "keep me\n");
  const std::string before = snapshot(f.work);
  // Saved before the pull, because its fetch step moves this reference even though the pull then
  // fails. The first 40 characters are the commit id without the newline.
  const std::string tracked = run({"git", "rev-parse", "refs/remotes/origin/main"}, f.work).out.substr(0, 40);
  auto r = f.call(&service::RepositoryServiceImpl::Pull, sync_request());
  ASSERT_FALSE(r.ok());
  // rfind with position 0 can match only at the very start, so a result of 0 means that the
  // message begins with this prefix.
  EXPECT_EQ(r.error().message.rfind("GIT.REPO.PULL_FAILED: ", 0), 0u) << r.error().message;
  // Only the remote-tracking reference moved (as git's own fetch would move it).
  git(f.work, {"update-ref", "refs/remotes/origin/main", tracked});
  EXPECT_EQ(snapshot(f.work), before);
}

TEST(Pull, RebaseTakesARestorePointAndMatchesGit) {
  SyncFixture f;
  f.upstream_commit("main", "m.txt", "m\n");
  f.local_commit("l.txt", "l\n");
  // pull is called directly here so that the recording seams can be passed in. Going through the
  // service would use its own restore points.
  RecordingSeams seams;
  SyncRequest req = sync_request();
  req.set_rebase(true);
  auto r = pull(f.ctx, seams, f.work, f.id, req);
  ASSERT_TRUE(r.ok()) << r.error().message;
  // The rebased commit gets a new committer date, which is fixed for both sides, so the service
  // and git arrive at the same id.
  git(f.twin, {"pull", "-q", "--rebase"});
  EXPECT_EQ(snapshot(f.work), snapshot(f.twin));
  // The whole list is compared, so an extra cleanup after a successful rebase would fail the test,
  // as would a finalize that came before prepare.
  EXPECT_EQ(seams.calls, (std::vector<std::string>{"prepare ostrel pull rebase checkpoint before",
                                                   "finalize ostrel pull rebase checkpoint after"}));
}

// Through the service, a rebasing pull keeps a real restore point: undo gives back the branch,
// index and files of before the pull, and redo the pulled state. What the pull fetched stays.
TEST(Pull, RebasingPullThroughTheServiceCanBeUndoneAndRedone) {
  SyncFixture f;
  f.upstream_commit("main", "m.txt", "m\n");
  f.local_commit("l.txt", "l\n");
  // The snapshot without its remote-tracking lines. Undo doesn't take back the fetch, so
  // origin/main stays moved and would otherwise make the states differ.
  auto local_state = [&] {
    std::string kept;
    std::istringstream lines(snapshot(f.work));
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("refs/remotes/", 0) != 0) kept += line + "\n";
    return kept;
  };
  const std::string before = local_state();
  SyncRequest req = sync_request();
  req.set_rebase(true);
  auto pulled = f.call(&service::RepositoryServiceImpl::Pull, req);
  ASSERT_TRUE(pulled.ok()) << pulled.error().message;
  const std::string after = local_state();
  // If the pull had changed nothing, undo and redo could do nothing as well and still pass the
  // comparisons below.
  ASSERT_NE(after, before);

  RebaseCheckpointRequest checkpoint;
  checkpoint.mutable_repo_id()->set_value(f.id);
  RebaseCheckpointResponse resp;
  // One request and one response serve both calls. Redo has to come second, as it brings back the
  // state that undo has just left.
  auto st = f.svc.UndoLatestRebase(&f.rpc_ctx, &checkpoint, &resp);
  ASSERT_TRUE(st.ok()) << st.error_message();
  EXPECT_EQ(local_state(), before);
  st = f.svc.RedoLatestRebase(&f.rpc_ctx, &checkpoint, &resp);
  ASSERT_TRUE(st.ok()) << st.error_message();
  EXPECT_EQ(local_state(), after);
}

TEST(Pull, RebaseStoppingOnAConflictIsLeftAsGitLeavesItWithoutRestorePoint) {
  SyncFixture f;
  // Both sides rewrite the same file from the same base, so replaying the local commit must stop
  // on a conflict.
  f.upstream_commit("main", "README.md", "theirs\n");
  f.local_commit("README.md", "ours\n");
  RecordingSeams seams;
  SyncRequest req = sync_request();
  req.set_force(true);  // force alone rebases too
  auto r = pull(f.ctx, seams, f.work, f.id, req);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message.rfind("GIT.REPO.PULL_FAILED: ", 0), 0u);
  // The twin's pull has to fail in the same way, so it goes through run, which hands back the exit
  // status for the test to check.
  EXPECT_NE(run({"git", "pull", "-q", "--rebase"}, f.twin).status, 0);
  EXPECT_EQ(snapshot(f.work), snapshot(f.twin));
  // git keeps this folder while a rebase is in progress. Its presence shows that the stopped
  // rebase was left for the user to continue or abort.
  EXPECT_TRUE(fs::exists(f.work / ".git" / "rebase-merge"));
  // Two calls mean prepare and then cleanup: a rebase that stopped has no finished state to
  // record, so finalize must not appear.
  ASSERT_EQ(seams.calls.size(), 2u);
  EXPECT_EQ(seams.calls[1], "cleanup refs/ostrel/rebase/1-a/before");
}

TEST(Pull, DetachedHeadWithoutBranchFailsBeforeAnything) {
  SyncFixture f;
  git(f.work, {"checkout", "-q", "--detach"});
  auto r = f.call(&service::RepositoryServiceImpl::Pull, sync_request());
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().code, ErrorCode::kFailedPrecondition);
  EXPECT_EQ(r.error().message, "A local branch must be checked out before pulling.");
  // Push needs a current branch just as much when the request names none, and refuses with its own
  // wording.
  r = f.call(&service::RepositoryServiceImpl::Push, sync_request());
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, "A local branch must be checked out before pushing.");
}

TEST(Push, NewBranchWithUpstreamForceAndRejectionMatchGit) {
  SyncFixture f;
  git(f.work, {"checkout", "-q", "-b", "feature"});
  git(f.twin, {"checkout", "-q", "-b", "feature"});
  f.local_commit("feat.txt", "f\n");
  // The branch is left empty, so the service has to push the checked-out one, feature.
  SyncRequest req = sync_request("origin");
  req.set_set_upstream(true);
  ASSERT_EQ(*f.call(&service::RepositoryServiceImpl::Push, req), "Pushed");
  git(f.twin, {"push", "-q", "--set-upstream", "origin", "feature"});
  EXPECT_EQ(snapshot(f.work), snapshot(f.twin));
  EXPECT_EQ(remote_refs(f.origin), remote_refs(f.twin_origin));
  // Upstream settings are compared through git config as well, since branch.feature.remote and
  // branch.feature.merge are config entries and not references.
  EXPECT_EQ(run({"git", "config", "--get-regexp", "^branch\\."}, f.work).out,
            run({"git", "config", "--get-regexp", "^branch\\."}, f.twin).out);

  // Diverged: the remote refuses, and the push fails naming the reference.
  git(f.work, {"checkout", "-q", "main"});
  git(f.twin, {"checkout", "-q", "main"});
  f.upstream_commit("main", "u.txt", "u\n");
  f.local_commit("l.txt", "l\n");
  // Taken after the upstream commit, so it holds the tip that the refused push must leave in
  // place.
  const std::string remote_before = remote_refs(f.origin);
  auto r = f.call(&service::RepositoryServiceImpl::Push, sync_request("origin", "main"));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message.rfind("GIT.REPO.PUSH_FAILED: ", 0), 0u) << r.error().message;
  EXPECT_EQ(remote_refs(f.origin), remote_before);

  // The branch is given by its full name this time, and it must work like the short "main" used
  // above. Forcing drops the upstream commit from the remote branch.
  SyncRequest forced = sync_request("origin", "refs/heads/main");
  forced.set_force(true);
  ASSERT_TRUE(f.call(&service::RepositoryServiceImpl::Push, forced).ok());
  git(f.twin, {"push", "-q", "--force", "origin", "main"});
  EXPECT_EQ(remote_refs(f.origin), remote_refs(f.twin_origin));
  EXPECT_EQ(snapshot(f.work), snapshot(f.twin));
}

TEST(Push, NamedBranchWithoutUpstreamOrRemoteIsRefusedBeforeGit) {
  SyncFixture f;
  git(f.work, {"checkout", "-q", "-b", "lonely"});
  f.local_commit("l.txt", "l\n");
  const std::string remote_before = remote_refs(f.origin);
  // A freshly created local branch has no configured remote. Although origin exists, the service
  // must not assume it for a branch named in the request.
  SyncRequest req = sync_request("", "lonely");
  req.set_set_upstream(true);
  auto r = f.call(&service::RepositoryServiceImpl::Push, req);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().code, ErrorCode::kFailedPrecondition);
  EXPECT_EQ(r.error().message, "Unable to determine which remote to push to.");
  EXPECT_EQ(remote_refs(f.origin), remote_before);
  // git config --get exits with 1 when the key is missing, so this shows that the refused push
  // recorded no upstream despite the flag.
  EXPECT_EQ(run({"git", "config", "--get", "branch.lonely.remote"}, f.work).status, 1);
}

TEST(Push, TagAndRemoteTagDeletion) {
  SyncFixture f;
  for (auto r : {f.work, f.twin}) git(r, {"tag", "-a", "-m", "one", "v1"});
  SyncRequest req = sync_request();
  // Tags are accepted by full name here and by short name in the deletion below.
  req.set_tag("refs/tags/v1");
  ASSERT_EQ(*f.call(&service::RepositoryServiceImpl::Push, req), "Pushed tag");
  git(f.twin, {"push", "-q", "origin", "refs/tags/v1:refs/tags/v1"});
  EXPECT_EQ(remote_refs(f.origin), remote_refs(f.twin_origin));
  SyncRequest del = sync_request();
  del.set_tag("v0");
  del.set_delete_remote_tag(true);
  ASSERT_EQ(*f.call(&service::RepositoryServiceImpl::Push, del), "Deleted remote tag");
  // A refspec with an empty source deletes the reference on the remote. The local v0 stays in the
  // twin, and the last snapshot check expects the same of work.
  git(f.twin, {"push", "-q", "origin", ":refs/tags/v0"});
  EXPECT_EQ(remote_refs(f.origin), remote_refs(f.twin_origin));
  EXPECT_EQ(snapshot(f.work), snapshot(f.twin));
}

// A branch pushed with every tag, over each way of naming a local remote.
TEST(Push, BranchWithEveryTagMatchesGitForEachRemoteKind) {
  // Each kind gets a fresh fixture, because a push changes the origins and the tags would already
  // exist in a reused clone.
  for (Kind kind : {Kind::kPath, Kind::kFileUrl, Kind::kRelative}) {
    SyncFixture f(kind);
    f.local_commit("t.txt", "t\n");
    for (auto r : {f.work, f.twin}) {
      // A lightweight tag points straight at the commit, while an annotated one adds a tag object
      // of its own. Both sorts have to reach the remote.
      git(r, {"tag", "light"});
      git(r, {"tag", "-a", "-m", "annotated", "v2"});
    }
    SyncRequest req = sync_request("origin", "main");
    req.set_push_tags(true);
    ASSERT_EQ(*f.call(&service::RepositoryServiceImpl::Push, req), "Pushed");
    git(f.twin, {"push", "-q", "--tags", "origin", "main"});
    EXPECT_EQ(remote_refs(f.origin), remote_refs(f.twin_origin));
    EXPECT_EQ(snapshot(f.work), snapshot(f.twin));
  }
}

TEST(Push, ToARepositoryWithAWorkingTree) {
  SyncFixture f;
  // The remote is a plain clone with "main" checked out: a new branch lands, the checked-out
  // branch is refused by the remote and the push says so.
  auto peer = f.dir.path / "peer";
  git(f.dir.path, {"clone", "-q", f.origin.string(), peer.string()});
  git(f.work, {"remote", "add", "peer", peer.string()});
  git(f.work, {"checkout", "-q", "-b", "topic"});
  // This test compares work with peer and leaves the twin alone, so the commits are made on work
  // only.
  commit_file(f.work, "t.txt", "t\n", "topic");
  ASSERT_TRUE(f.call(&service::RepositoryServiceImpl::Push, sync_request("peer", "topic")).ok());
  EXPECT_EQ(run({"git", "rev-parse", "topic"}, peer).out, run({"git", "rev-parse", "topic"}, f.work).out);
  git(f.work, {"checkout", "-q", "main"});
  commit_file(f.work, "m.txt", "m\n", "main");
  // By default git refuses a push to the branch that a non-bare repository has checked out, since
  // its files would no longer match HEAD.
  auto r = f.call(&service::RepositoryServiceImpl::Push, sync_request("peer", "main"));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message.rfind("GIT.REPO.PUSH_FAILED: ", 0), 0u);
  // git's own refusal reaches the caller.
  EXPECT_NE(r.error().message.find("refusing to update checked out branch"), std::string::npos) << r.error().message;
  EXPECT_NE(run({"git", "rev-parse", "main"}, peer).out, run({"git", "rev-parse", "main"}, f.work).out);
}

// Remote edits: the service on work, the same git commands on the twin.
TEST(Remotes, EditsMatchGitRemoteOnTheTwin) {
  SyncFixture f;
  grpc::ServerContext rpc_ctx;
  auto rid = [&](auto& req) { req.mutable_repo_id()->set_value(f.id); };
  // Reads the stored remote settings and also git remote -v, which shows the fetch and push
  // addresses that git derives from them.
  auto config = [](const fs::path& r) {
    auto out = run({"git", "config", "--get-regexp", "^remote\\."}, r).out;
    return out + run({"git", "remote", "-v"}, r).out;
  };
  // Rewrites the twin's origin path to that of work, so /tmp/d/twin_origin.git becomes
  // /tmp/d/origin.git. The search starts over after each replacement and ends because the new path
  // doesn't contain the old one.
  auto normalise = [&](std::string s) {
    for (auto [from, to] : {std::pair{f.twin_origin.string(), f.origin.string()}}) {
      for (size_t p; (p = s.find(from)) != std::string::npos;) s.replace(p, from.size(), to);
    }
    return s;
  };
  // The remote added here is carried through the whole test: renamed to spare, given a push URL,
  // stripped of it and finally removed. The steps depend on that order.
  AddRemoteRequest add;
  rid(add);
  add.set_name("extra");
  // Spaces and the newline must be trimmed, since the twin gets the bare path. Adding a remote
  // only writes config, so the path needn't exist.
  add.set_url("  /srv/extra.git \n");
  ASSERT_TRUE(f.svc.AddRemote(&rpc_ctx, &add, nullptr).ok());
  git(f.twin, {"remote", "add", "extra", "/srv/extra.git"});
  // Trimmed, this is the name of the existing remote, so the add has to fail with the operation's
  // own error prefix.
  add.set_name(" origin ");
  auto st = f.svc.AddRemote(&rpc_ctx, &add, nullptr);
  EXPECT_EQ(st.error_message().rfind("GIT.REPO.ADD_REMOTE_FAILED: ", 0), 0u);
  add.set_name("-x");
  EXPECT_EQ(f.svc.AddRemote(&rpc_ctx, &add, nullptr).error_code(), grpc::StatusCode::INVALID_ARGUMENT);

  RenameRemoteRequest ren;
  rid(ren);
  ren.set_name(" extra");
  ren.set_new_name("spare ");
  // The call after the stream operator runs only if the assertion fails, so a successful rename
  // isn't attempted twice.
  ASSERT_TRUE(f.svc.RenameRemote(&rpc_ctx, &ren, nullptr).ok())
      << f.svc.RenameRemote(&rpc_ctx, &ren, nullptr).error_message();
  git(f.twin, {"remote", "rename", "extra", "spare"});
  ren.set_name("");
  EXPECT_EQ(f.svc.RenameRemote(&rpc_ctx, &ren, nullptr).error_message(), "Both remote names are required.");

  SetRemoteUrlRequest set;
  rid(set);
  set.set_name("spare");
  set.set_url("/srv/push.git");
  set.set_push_url(true);
  ASSERT_TRUE(f.svc.SetRemoteUrl(&rpc_ctx, &set, nullptr).ok());
  git(f.twin, {"remote", "set-url", "--push", "spare", "/srv/push.git"});
  EXPECT_EQ(normalise(config(f.twin)), config(f.work));
  // An empty URL is accepted while the push URL is being cleared. Once push_url is switched off
  // below, the same empty URL is an error even though the clear flag is still set.
  set.set_url("");
  set.set_clear_push_url(true);
  ASSERT_TRUE(f.svc.SetRemoteUrl(&rpc_ctx, &set, nullptr).ok());
  git(f.twin, {"config", "--unset", "remote.spare.pushurl"});
  set.set_push_url(false);
  EXPECT_EQ(f.svc.SetRemoteUrl(&rpc_ctx, &set, nullptr).error_message(), "Remote URL is required.");
  EXPECT_EQ(normalise(config(f.twin)), config(f.work));

  // Prune drops remote-tracking branches the remote no longer has, as git does.
  for (const auto& bare : {f.origin, f.twin_origin}) git(bare, {"branch", "-D", "side"});
  PruneRemoteRequest prune;
  rid(prune);
  prune.set_name(" ");
  EXPECT_EQ(f.svc.PruneRemote(&rpc_ctx, &prune, nullptr).error_message(), "Remote name is required.");
  // The side branch is gone from both origins by now, but the clones still hold origin/side.
  // Pruning must remove that reference and keep origin/main.
  prune.set_name("origin");
  ASSERT_TRUE(f.svc.PruneRemote(&rpc_ctx, &prune, nullptr).ok());
  git(f.twin, {"remote", "prune", "origin"});
  EXPECT_EQ(snapshot(f.work), snapshot(f.twin));

  RemoveRemoteRequest rm;
  rid(rm);
  rm.set_name("spare");
  ASSERT_TRUE(f.svc.RemoveRemote(&rpc_ctx, &rm, nullptr).ok());
  git(f.twin, {"remote", "remove", "spare"});
  // Config and references are both checked, as removing a remote has to delete its settings
  // without touching those of origin.
  EXPECT_EQ(normalise(config(f.twin)), config(f.work));
  EXPECT_EQ(snapshot(f.work), snapshot(f.twin));
}

}  // namespace
}  // namespace ostrel::git_core::sync
