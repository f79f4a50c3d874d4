// Branch listing, ahead/behind counts, branch changes and HEAD state against git on real
// repositories with a local remote.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>

#include "service/repository_service.h"
#include "refs/ahead_behind.h"
#include "refs/branch_changes.h"
#include "history/branch_index.h"
#include "context/context.h"
#include "repo/head_state.h"
#include "history/caches.h"
#include "base/libgit2.h"
#include "ostrel/common/rpc/status.h"
#include "ostrel/common/testing/test_time.h"
#include "repo/registry.h"
#include "tests/support/fixture.h"

namespace ostrel::git_core::refs {
namespace {

using namespace gitclient::v1;
using testing::commit_file;
using testing::git;
using testing::init_repo;
using testing::nonempty_lines;
using testing::TempDir;
using testing::trimmed;

// Built at namespace scope, so add() has run before the first test starts and the fixtures can
// call git straight away.
const auto kBranchesEnv = testing::GitEnvironment().add();

// Member order matters. svc holds a reference to ctx, so ctx comes first, and both are destroyed
// before the two temporary folders declared above them.
struct Fixture {
  TempDir dir;
  TempDir run;
  ServiceContext ctx;
  service::RepositoryServiceImpl svc{ctx};
  std::filesystem::path work;
  std::string id;

  // origin (bare) <- work: main tracks origin/main, 2 ahead and 1 behind; main2 tracks it too;
  // topic has no upstream and only fork/topic matches it; a/x and b/x match local x by name.
  Fixture() {
    // The context must be initialised before register_repo at the end of this constructor, which
    // needs it to hand out an id.
    init_context(ctx, run.path);
    auto seed = dir.path / "seed";
    init_repo(seed);
    commit_file(seed, "f", "0", "base");
    // The bare clone is taken while seed holds only "base", so work, cloned from it next, starts
    // at that commit too.
    git(dir.path, {"clone", "-q", "--bare", seed.string(), (dir.path / "origin.git").string()});
    work = dir.path / "work";
    git(dir.path, {"clone", "-q", (dir.path / "origin.git").string(), work.string()});
    git(seed, {"remote", "add", "origin", (dir.path / "origin.git").string()});
    // Committed and pushed after work was cloned. This is the one commit that main will be behind
    // by.
    commit_file(seed, "g", "1", "upstream change");
    git(seed, {"push", "-q", "origin", "main"});
    commit_file(work, "h", "1", "local 1");
    commit_file(work, "i", "2", "local 2");
    // Fetching moves refs/remotes/origin/main and leaves main alone. From the shared "base", main
    // now has "local 1" and "local 2", and origin/main has "upstream change": 2 ahead, 1 behind.
    git(work, {"fetch", "-q", "origin"});
    git(work, {"branch", "main2", "--track", "origin/main"});
    // These two start from a local branch, so git records no upstream for them, unlike main2
    // above.
    git(work, {"branch", "topic"});
    git(work, {"branch", "x"});
    // Written directly as refs. No remote called fork, a or b is configured, so only the ref names
    // can pair these with local branches.
    git(work, {"update-ref", "refs/remotes/fork/topic", "HEAD"});
    git(work, {"update-ref", "refs/remotes/a/x", "HEAD"});
    git(work, {"update-ref", "refs/remotes/b/x", "HEAD"});
    id = repo::register_repo(ctx, work);
  }

  // Takes a plain int so that a test can also send a value outside the enum, such as 7. A failed
  // call is recorded without stopping the test, and the response is returned as it stands.
  ListBranchesResponse list(int scope = 0) {
    grpc::ServerContext rpc_ctx;
    ListBranchesRequest req;
    req.mutable_repo_id()->set_value(id);
    req.set_scope(static_cast<BranchScope>(scope));
    ListBranchesResponse resp;
    EXPECT_TRUE(svc.ListBranches(&rpc_ctx, &req, &resp).ok());
    return resp;
  }
};

// The result points into `r` and is valid only as long as that response lives; null means the ref
// was not listed.
const BranchInfo* find(const ListBranchesResponse& r, const std::string& name) {
  for (const auto& d : r.details())
    if (d.name().value() == name) return &d;
  return nullptr;
}

TEST(AheadBehind, MatchesRevListAndFollowsUpstreamChanges) {
  Fixture f;
  // With --left-right --count git prints the commits only on HEAD, a tab, then those only on the
  // upstream. Here that is "2\t1", the string put together from ahead and behind below.
  auto expected = nonempty_lines(git(f.work, {"rev-list", "--left-right", "--count", "HEAD...@{u}"}));
  ASSERT_EQ(expected.size(), 1u);
  AheadBehindResponse r = collect_ahead_behind_blocking(f.ctx, f.work);
  EXPECT_EQ(std::to_string(r.ahead()) + "\t" + std::to_string(r.behind()), expected[0]);
  EXPECT_EQ(r.ahead(), 2);
  EXPECT_EQ(r.behind(), 1);
  EXPECT_EQ(r.upstream(), "refs/remotes/origin/main");

  // Detached HEAD, no upstream and a deleted upstream all give the empty result.
  for (auto prepare :
       std::vector<std::vector<std::string>>{{"checkout", "-q", "--detach"}, {"checkout", "-q", "topic"}}) {
    git(f.work, prepare);
    r = collect_ahead_behind_blocking(f.ctx, f.work);
    EXPECT_EQ(r.upstream(), "");
    EXPECT_EQ(r.ahead() + r.behind(), 0);
  }
  // main2 keeps its upstream setting while the ref it names is deleted, so the configuration still
  // resolves to a name but there is nothing to count against.
  git(f.work, {"checkout", "-q", "main2"});
  git(f.work, {"update-ref", "-d", "refs/remotes/origin/main"});
  EXPECT_EQ(collect_ahead_behind_blocking(f.ctx, f.work).upstream(), "");
}

TEST(AheadBehind, UnknownRepositoryAndCacheInvalidation) {
  // Declared before the fixture so that it outlives the context, which keeps a pointer to it as
  // its clock.
  ostrel::testing::TestTime now;
  Fixture f;
  f.ctx.clock = &now;
  grpc::ServerContext rpc_ctx;
  AheadBehindRequest req;
  AheadBehindResponse resp;
  // The request has no repo_id yet. That is an invalid argument, distinct from the NOT_FOUND given
  // below for an id that is set but unknown.
  auto st = f.svc.GetAheadBehind(&rpc_ctx, &req, &resp);
  EXPECT_EQ(st.error_code(), grpc::StatusCode::INVALID_ARGUMENT);
  EXPECT_EQ(st.error_message(), "repo_id");
  req.mutable_repo_id()->set_value("nope");
  st = f.svc.GetAheadBehind(&rpc_ctx, &req, &resp);
  EXPECT_EQ(st.error_code(), grpc::StatusCode::NOT_FOUND);
  EXPECT_EQ(st.error_message(), "repo");

  // A fresh cache entry answers before the identifier is looked up, for a quarter second.
  AheadBehindResponse stored;
  stored.set_upstream("refs/remotes/x/y");
  stored.set_ahead(7);
  // Stored under an id that was never registered, so a successful answer with 7 ahead can only
  // have come from the cache.
  cache_ahead_behind(f.ctx, "nope", stored);
  // The limit is inclusive: at exactly 250 ms the entry still answers, and one millisecond later
  // the lookup runs and fails as before.
  now.advance(std::chrono::milliseconds(250));
  ASSERT_TRUE(f.svc.GetAheadBehind(&rpc_ctx, &req, &resp).ok());
  EXPECT_EQ(resp.ahead(), 7);
  now.advance(std::chrono::milliseconds(1));
  EXPECT_EQ(f.svc.GetAheadBehind(&rpc_ctx, &req, &resp).error_code(), grpc::StatusCode::NOT_FOUND);

  // From here the test clock stands still, so the entry this call leaves cannot expire. A
  // different answer after the upstream change must come from the entry being dropped.
  req.mutable_repo_id()->set_value(f.id);
  ASSERT_TRUE(f.svc.GetAheadBehind(&rpc_ctx, &req, &resp).ok());
  EXPECT_EQ(resp.ahead(), 2);
  // Pointing the branch at another upstream drops the entry, so the next call recomputes.
  git(f.work, {"update-ref", "refs/remotes/origin/other", "HEAD~2"});
  SetBranchUpstreamRequest up;
  up.mutable_repo_id()->set_value(f.id);
  up.set_name("main");
  up.set_upstream("refs/remotes/origin/other");
  SetBranchUpstreamResponse up_resp;
  ASSERT_TRUE(f.svc.SetBranchUpstream(&rpc_ctx, &up, &up_resp).ok());
  ASSERT_TRUE(f.svc.GetAheadBehind(&rpc_ctx, &req, &resp).ok());
  // HEAD~2 is "base", so main is 2 ahead and 0 behind. The ahead count is the same as with the old
  // upstream; only the name and the behind count, formerly 1, show a new computation.
  EXPECT_EQ(resp.upstream(), "refs/remotes/origin/other");
  EXPECT_EQ(resp.ahead(), 2);
  EXPECT_EQ(resp.behind(), 0);
}

TEST(ListBranches, UpstreamsAndCountsMatchForEachRef) {
  Fixture f;
  // gone: its upstream was deleted on the remote and pruned here (git: "[gone]"); nomatch: its
  // merge key maps through no fetch refspec (git: no upstream at all).
  git(f.work, {"update-ref", "refs/remotes/origin/gone", "HEAD"});
  // The ref has to exist while --track records it as upstream. Deleting it afterwards leaves the
  // configuration in place, which is what git reports as "[gone]".
  git(f.work, {"branch", "-q", "--track", "gone", "origin/gone"});
  git(f.work, {"update-ref", "-d", "refs/remotes/origin/gone"});
  git(f.work, {"branch", "-q", "nomatch"});
  git(f.work, {"config", "branch.nomatch.remote", "origin"});
  git(f.work, {"config", "branch.nomatch.merge", "refs/tags/none"});
  auto resp = f.list();
  std::map<std::string, std::pair<std::string, std::string>> git_view;  // ref -> (upstream, track)
  for (const auto& line : nonempty_lines(
           git(f.work, {"for-each-ref", "--format=%(refname) %(upstream) %(upstream:track)", "refs/heads"}))) {
    std::istringstream in(line);
    std::string ref, upstream, track;
    in >> ref >> upstream;
    // The track text holds spaces, as in "[ahead 2, behind 1]", so the rest of the line is taken
    // whole and its leading separator cut off. Without an upstream, both strings stay empty.
    std::getline(in, track);
    git_view[ref] = {upstream, trimmed(track.empty() ? track : track.substr(1))};
  }
  // main, main2, topic and x from the fixture, plus gone and nomatch. The exact count keeps the
  // loop below from passing on a short list.
  ASSERT_EQ(git_view.size(), 6u);
  ASSERT_EQ(git_view["refs/heads/gone"].second, "[gone]");
  for (const auto& [ref, view] : git_view) {
    const BranchInfo* d = find(resp, ref);
    ASSERT_NE(d, nullptr) << ref;
    // A branch reports a live upstream or a deleted one, never both. The next check relies on this
    // when it picks the single name to compare with git's.
    EXPECT_FALSE(d->has_upstream() && d->has_gone_upstream()) << ref;
    EXPECT_EQ(d->has_upstream()        ? d->upstream().value()
              : d->has_gone_upstream() ? d->gone_upstream().value()
                                       : "",
              view.first)
        << ref;
    // Rebuilds git's track text from the response fields. The cases with both counts come before
    // those with one, and a branch level with its upstream, such as main2, leaves the text empty,
    // as git does.
    std::string track;
    if (d->has_gone_upstream()) track = "[gone]";
    else if (d->ahead() && d->behind())
      track = "[ahead " + std::to_string(d->ahead()) + ", behind " + std::to_string(d->behind()) + "]";
    else if (d->ahead()) track = "[ahead " + std::to_string(d->ahead()) + "]";
    else if (d->behind()) track = "[behind " + std::to_string(d->behind()) + "]";
    EXPECT_EQ(track, view.second) << ref;
  }
  // The name list is every branch of both kinds, sorted.
  std::vector<std::string> names;
  // Compared as a whole vector, so a missing, extra, repeated or misplaced name fails.
  // for-each-ref sorts by full ref name unless told otherwise.
  for (const auto& n : resp.branches()) names.push_back(n.value());
  auto expected = nonempty_lines(git(f.work, {"for-each-ref", "--format=%(refname)", "refs/heads", "refs/remotes"}));
  EXPECT_EQ(names, expected);
}

TEST(ListBranches, PairsAndRelations) {
  Fixture f;
  auto resp = f.list();
  const BranchInfo* main = find(resp, "refs/heads/main");
  ASSERT_NE(main, nullptr);
  EXPECT_TRUE(main->is_head());
  EXPECT_EQ(main->counterpart().value(), "refs/remotes/origin/main");
  EXPECT_EQ(main->relation(), BRANCH_RELATION_KIND_TRACKED_DIVERGED);

  const BranchInfo* om = find(resp, "refs/remotes/origin/main");
  ASSERT_NE(om, nullptr);
  EXPECT_TRUE(om->is_remote());
  EXPECT_EQ(om->short_name(), "origin/main");
  EXPECT_EQ(om->counterpart().value(), "refs/heads/main");  // the checked-out one of the two trackers
  EXPECT_TRUE(om->is_active_upstream());
  // main and main2 both track it, though only one can be its counterpart.
  ASSERT_EQ(om->tracked_by_size(), 2);
  // The relation goes with the counterpart, main. Measured against main2, which sits on the same
  // commit, it would be synced.
  EXPECT_EQ(om->relation(), BRANCH_RELATION_KIND_TRACKED_DIVERGED);

  const BranchInfo* main2 = find(resp, "refs/heads/main2");
  EXPECT_EQ(main2->relation(), BRANCH_RELATION_KIND_TRACKED_SYNCED);  // starts at origin/main

  const BranchInfo* topic = find(resp, "refs/heads/topic");
  // topic has no upstream, so the pair rests on the name left after the remote's own, and the
  // relation says untracked. The remote side names topic in return.
  EXPECT_EQ(topic->counterpart().value(), "refs/remotes/fork/topic");
  EXPECT_EQ(topic->relation(), BRANCH_RELATION_KIND_PAIRED_UNTRACKED);
  EXPECT_EQ(find(resp, "refs/remotes/fork/topic")->counterpart().value(), "refs/heads/topic");

  // Two remotes match x by name and neither is origin: no local counterpart, both remotes pair.
  const BranchInfo* x = find(resp, "refs/heads/x");
  EXPECT_FALSE(x->has_counterpart());
  EXPECT_EQ(x->relation(), BRANCH_RELATION_KIND_LOCAL_ONLY);
  EXPECT_EQ(find(resp, "refs/remotes/a/x")->relation(), BRANCH_RELATION_KIND_PAIRED_UNTRACKED);
  // A third match settles the tie: origin is preferred over the other remotes, so x gains a
  // counterpart that a/x and b/x could not give it.
  git(f.work, {"update-ref", "refs/remotes/origin/x", "HEAD"});
  // The listing is a temporary that lives until the whole comparison is done, so the pointer from
  // find stays valid here.
  EXPECT_EQ(find(f.list(), "refs/heads/x")->counterpart().value(), "refs/remotes/origin/x");

  // Scopes: local only, remote only, unknown scope as all.
  auto locals = f.list(1), remotes = f.list(2);
  for (const auto& d : locals.details()) EXPECT_FALSE(d.is_remote());
  for (const auto& d : remotes.details()) EXPECT_TRUE(d.is_remote());
  // The two scopes do not overlap and leave nothing out, so their sizes add up to the full
  // listing.
  EXPECT_EQ(locals.branches_size() + remotes.branches_size(), f.list(0).branches_size());
  EXPECT_EQ(f.list(7).details_size(), f.list(0).details_size());

  // The listing fills the ahead/behind cache with the checked-out branch's counts.
  auto cached = get_cached_ahead_behind(f.ctx, f.id);
  ASSERT_TRUE(cached.has_value());
  EXPECT_EQ(cached->ahead(), 2);
  EXPECT_EQ(cached->behind(), 1);
}

TEST(ListBranches, FreshRepositoryAndDetachedHead) {
  Fixture f;
  git(f.work, {"checkout", "-q", "--detach"});
  // The checkout bypassed the service, so the repository's ref caches are dropped by hand before
  // listing.
  history::invalidate_repo_ref_caches(f.ctx, f.id);
  auto resp = f.list();
  for (const auto& d : resp.details()) {
    EXPECT_FALSE(d.is_head());
    EXPECT_FALSE(d.is_active_upstream());
  }
  // With HEAD detached there is no checked-out branch whose counts the listing could store.
  EXPECT_FALSE(get_cached_ahead_behind(f.ctx, f.id).has_value());

  auto fresh = f.dir.path / "fresh";
  init_repo(fresh);
  // Points list() at the new repository. Its HEAD names a branch that has no commit yet, so no ref
  // exists; the listing must succeed and be empty, not fail.
  f.id = repo::register_repo(f.ctx, fresh);
  resp = f.list();
  EXPECT_EQ(resp.branches_size(), 0);
  EXPECT_EQ(resp.details_size(), 0);
}

// Returns the status instead of asserting on it, because many callers expect a refusal. The
// response is dropped; tests look for the effect through git or the branch index.
grpc::Status create(Fixture& f, const std::string& name, const std::string& start = "") {
  grpc::ServerContext rpc_ctx;
  CreateBranchRequest req;
  req.mutable_repo_id()->set_value(f.id);
  req.set_name(name);
  req.set_start_point(start);
  CreateBranchResponse resp;
  return f.svc.CreateBranch(&rpc_ctx, &req, &resp);
}

grpc::Status remove(Fixture& f, const std::string& name, bool force) {
  grpc::ServerContext rpc_ctx;
  DeleteBranchRequest req;
  req.mutable_repo_id()->set_value(f.id);
  req.set_name(name);
  req.set_force(force);
  DeleteBranchResponse resp;
  return f.svc.DeleteBranch(&rpc_ctx, &req, &resp);
}

grpc::Status rename(Fixture& f, const std::string& from, const std::string& to) {
  grpc::ServerContext rpc_ctx;
  RenameBranchRequest req;
  req.mutable_repo_id()->set_value(f.id);
  req.set_name(from);
  req.set_new_name(to);
  RenameBranchResponse resp;
  return f.svc.RenameBranch(&rpc_ctx, &req, &resp);
}

TEST(BranchChanges, ChecksComeAfterTheFrameAndNamesNeverBecomeOptions) {
  Fixture f;
  struct Case {
    std::function<grpc::Status()> call;
    grpc::StatusCode code;
    std::string message;
    ErrorReason reason = ErrorReason::kNone;
  };
  // Two rows are less obvious. Force does not lift the ban on deleting the checked-out branch,
  // here given by its full ref. Renaming "nothing" to "refs/heads/nothing" succeeds although no
  // such branch exists, since both spell the same name.
  const std::vector<Case> cases = {
      {[&] { return create(f, "   "); }, grpc::StatusCode::INVALID_ARGUMENT, "Branch name is required."},
      {[&] { return create(f, "-D"); }, grpc::StatusCode::INVALID_ARGUMENT, "Branch name must not begin with \"-\""},
      {[&] { return remove(f, "--force", true); }, grpc::StatusCode::INVALID_ARGUMENT,
       "Branch name must not begin with \"-\""},
      {[&] { return remove(f, "refs/heads/main", true); }, grpc::StatusCode::FAILED_PRECONDITION,
       "Cannot delete the currently checked out branch.", ErrorReason::kBranchInUse},
      {[&] { return rename(f, "x", " "); }, grpc::StatusCode::INVALID_ARGUMENT, "Both branch names are required."},
      {[&] { return rename(f, "nothing", "refs/heads/nothing"); }, grpc::StatusCode::OK, ""},
  };
  for (const auto& c : cases) {
    auto st = c.call();
    EXPECT_EQ(st.error_code(), c.code) << c.message;
    EXPECT_EQ(st.error_message(), c.message);
    // Compared by name so that a mismatch prints readable text. Rows that give no reason expect
    // kNone.
    EXPECT_EQ(reason_name(status_reason(st)), reason_name(c.reason)) << c.message;
  }
  // An unknown repository is reported before a bad name.
  std::string real = f.id;
  // Both the id and the name are bad here, so the status code tells which check ran first.
  f.id = "unknown";
  EXPECT_EQ(create(f, "-D").error_code(), grpc::StatusCode::NOT_FOUND);
  f.id = real;
  EXPECT_EQ(git(f.work, {"for-each-ref", "refs/heads/-D"}), "");
}

TEST(BranchChanges, CreateDeleteRenameRefreshTheIndex) {
  Fixture f;
  git(f.work, {"tag", "-a", "-m", "ann", "v1", "HEAD~1"});
  // The padding around the name is trimmed, and the annotated tag is followed to its commit: the
  // new branch resolves to HEAD~1, not to the tag object's own id.
  ASSERT_TRUE(create(f, "  from-tag ", "refs/tags/v1").ok());
  EXPECT_EQ(git(f.work, {"rev-parse", "from-tag"}), git(f.work, {"rev-parse", "HEAD~1"}));
  std::string commit = trimmed(git(f.work, {"rev-parse", "HEAD~1"}));
  // Reading the labels here also means the index has been used before the rename below, which must
  // then show the new name and no longer the old one.
  auto labels = history::BranchSequencer::get_branches(f.ctx, f.id, commit);
  EXPECT_NE(std::find(labels.begin(), labels.end(), "refs/heads/from-tag"), labels.end());

  auto st = create(f, "bad", "no-such-rev");
  EXPECT_EQ(st.error_code(), grpc::StatusCode::NOT_FOUND);  // the caller named nothing
  EXPECT_TRUE(st.error_message().starts_with("GIT.BRANCH.CREATE_FAILED: " + f.work.string() + " ("))
      << st.error_message();
  // A tag may point at any object. This one names a tree, so there is no commit for a branch to
  // start from, and the error has to say so.
  git(f.work, {"tag", "treetag", "HEAD^{tree}"});
  st = create(f, "bad", "refs/tags/treetag");
  EXPECT_NE(st.error_message().find("tag refs/tags/treetag points to a tree object, not a commit; create branch "
                                    "requires a commit tag"),
            std::string::npos)
      << st.error_message();

  // Not merged: refused without force, deleted with it.
  git(f.work, {"checkout", "-q", "-b", "unmerged"});
  commit_file(f.work, "u", "u", "unmerged work");
  // Leaves the branch first. While it is checked out, deletion would be refused for that reason
  // and not for the unmerged commit.
  git(f.work, {"checkout", "-q", "main"});
  st = remove(f, "unmerged", false);
  EXPECT_TRUE(st.error_message().starts_with("GIT.BRANCH.DELETE_FAILED")) << st.error_message();
  ASSERT_TRUE(remove(f, "refs/heads/unmerged", true).ok());
  EXPECT_TRUE(remove(f, "missing", false).error_message().starts_with("GIT.BRANCH.DELETE_FAILED"));

  ASSERT_TRUE(rename(f, "from-tag", "renamed").ok());
  labels = history::BranchSequencer::get_branches(f.ctx, f.id, commit);
  EXPECT_NE(std::find(labels.begin(), labels.end(), "refs/heads/renamed"), labels.end());
  EXPECT_EQ(std::find(labels.begin(), labels.end(), "refs/heads/from-tag"), labels.end());
  // topic already exists, so the rename fails rather than replacing it.
  EXPECT_TRUE(rename(f, "renamed", "topic").error_message().starts_with("GIT.BRANCH.RENAME_FAILED"));
}

TEST(BranchChanges, SetAndUnsetUpstream) {
  Fixture f;
  auto call = [&](const std::string& name, const std::string& upstream, bool unset) {
    grpc::ServerContext rpc_ctx;
    SetBranchUpstreamRequest req;
    req.mutable_repo_id()->set_value(f.id);
    req.set_name(name);
    req.set_upstream(upstream);
    req.set_unset(unset);
    SetBranchUpstreamResponse resp;
    return f.svc.SetBranchUpstream(&rpc_ctx, &req, &resp);
  };
  // An empty upstream is refused only when setting; the unset call further down passes the same
  // empty string and succeeds.
  EXPECT_EQ(call("topic", "", false).error_message(), "Upstream branch is required.");
  EXPECT_TRUE(call("topic", "origin/none", false).error_message().starts_with("GIT.BRANCH.SET_UPSTREAM_FAILED"));
  ASSERT_TRUE(call("topic", "refs/remotes/origin/main", false).ok());
  EXPECT_EQ(trimmed(git(f.work, {"rev-parse", "--symbolic-full-name", "topic@{u}"})), "refs/remotes/origin/main");
  ASSERT_TRUE(call("refs/heads/topic", "", true).ok());
  // `git config --get` exits with 1 when the key is absent, so the setting itself is gone, not
  // just unresolvable.
  EXPECT_EQ(testing::run({"git", "config", "--get", "branch.topic.merge"}, f.work).status, 1);
  // A second unset finds no upstream to remove and reports failure, so the call is not idempotent.
  EXPECT_TRUE(call("topic", "", true).error_message().starts_with("GIT.BRANCH.SET_UPSTREAM_FAILED"));
}

TEST(HeadState, NamesOfHeadAndCommitishArguments) {
  Fixture f;
  // Each call opens a new handle. In `open().get()` the temporary owner lives until the end of the
  // full expression, long enough for the function using the raw pointer.
  auto open = [&] { return std::move(*open_repository(f.work)); };
  EXPECT_EQ(repo::current_head_ref(f.ctx, open().get()), "refs/heads/main");
  git(f.work, {"tag", "v9"});
  git(f.work, {"checkout", "-q", "--detach"});
  // A detached HEAD is named by a tag on its commit when there is one. After the move to HEAD~1,
  // which has no tag, the plain "HEAD" is given instead.
  EXPECT_EQ(repo::current_head_ref(f.ctx, open().get()), "refs/tags/v9");
  std::string ref;
  // Stricter than current_head_ref: the tag v9 names this commit, but only a checked-out local
  // branch will do.
  auto st = repo::current_local_branch_ref(open().get(), &ref);
  EXPECT_EQ(st.error().code, ErrorCode::kFailedPrecondition);
  EXPECT_EQ(st.error().message, "This action requires an active local branch.");
  git(f.work, {"checkout", "-q", "--detach", "HEAD~1"});
  EXPECT_EQ(repo::current_head_ref(f.ctx, open().get()), "HEAD");
  auto fresh = f.dir.path / "fresh";
  init_repo(fresh);
  auto fresh_repo = std::move(*open_repository(fresh));
  // Before the first commit the name is empty, while asking for the object id is an error, as
  // there is no commit to resolve.
  EXPECT_EQ(repo::current_head_ref(f.ctx, fresh_repo.get()), "");
  git_oid oid;
  EXPECT_TRUE(
      repo::current_head_oid(fresh_repo.get(), &oid).error().message.starts_with("GIT.REPO.HEAD_FAILED: HEAD ("));

  Libgit2Error err;
  // The variable shares its name with the namespace. Lookup before `::` ignores variables, so the
  // qualified calls below still reach the namespace.
  auto repo = open();
  // A full tag ref gains ^{commit}, so that an annotated tag would stand for its commit; a plain
  // branch name passes unchanged. value_or("?") turns an empty result into an ordinary mismatch.
  EXPECT_EQ(repo::commitish_arg_for_repo(repo.get(), "refs/tags/v9", "rebase", &err).value_or("?"),
            "refs/tags/v9^{commit}");
  EXPECT_EQ(repo::commitish_arg_for_repo(repo.get(), "main", "rebase", &err).value_or("?"), "main");
  EXPECT_FALSE(repo::commitish_arg_for_repo(repo.get(), "refs/tags/none", "rebase", &err).has_value());
}

}  // namespace
}  // namespace ostrel::git_core::refs
