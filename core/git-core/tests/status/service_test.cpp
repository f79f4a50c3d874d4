// Opening, status snapshot, summary, stream, epoch and tree listing through a real gRPC server
// and client in this process.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

#include "ostrel/common/testing/time_scale.h"
#include "service/repository_service.h"
#include "context/context.h"
#include "base/libgit2.h"
#include "status/invalidate.h"
#include "status/snapshot.h"
#include "status/store.h"
#include "ostrel/common/testing/test_time.h"
#include "ostrel/common/rpc/channels.h"
#include "ostrel/common/rpc/servers.h"
#include "ostrel/proto/wire.h"
#include "tests/support/fixture.h"
#include "tests/support/service_server.h"

namespace ostrel::git_core::status {
namespace {

using namespace testing;
namespace fs = std::filesystem;
namespace v1 = gitclient::v1;
using namespace std::chrono_literals;

// Typed wrappers over the real client stub, shared by the tests below. Each builds one request,
// sends it through unary() and returns the response by value. Where a status pointer is offered,
// passing it hands the outcome to the test; leaving it out makes a failed call a test failure.
struct Server : ServiceServer {
  Server() : ServiceServer("status-test-token") {}
  // Each call's deadline; a test of a huge repository raises it, as its speed is the bench's to judge.
  std::chrono::seconds call_limit = 30s;

  // `Call` is a pointer to one of the stub's member functions, so one body serves every request
  // and response type. The context is made anew on each call because gRPC does not allow one to be
  // reused, and the deadline is an absolute time, so a raised call_limit counts only for calls
  // made afterwards.
  template <class Req, class Resp, class Call>
  grpc::Status unary(Call call, const Req& req, Resp* resp) {
    grpc::ClientContext rpc_ctx;
    rpc_ctx.set_deadline(std::chrono::system_clock::now() + call_limit);
    return (client->stub().*call)(&rpc_ctx, req, resp);
  }
  // Without `st` a failure is recorded with EXPECT, which does not stop the test: it runs on with
  // whatever the response holds.
  v1::OpenRepoResponse open(const fs::path& path, grpc::Status* st = nullptr) {
    v1::OpenRepoRequest req;
    req.set_path(path.string());
    v1::OpenRepoResponse resp;
    auto s = unary(&v1::RepositoryService::Stub::OpenRepo, req, &resp);
    if (st) *st = s;
    else EXPECT_TRUE(s.ok()) << s.error_message();
    return resp;
  }
  std::string open_id(const fs::path& path) { return open(path).repo_id().value(); }
  // Sets neither an offset nor a limit, so a very large status comes back as its first window
  // only; the window tests build their own requests for that reason.
  v1::StatusUpdate snapshot(const std::string& id, grpc::Status* st = nullptr) {
    v1::StatusRequest req;
    // Setting the value, even to "", makes the repo_id field present. The service answers a
    // missing field and an empty id differently, see RequestChecks.
    req.mutable_repo_id()->set_value(id);
    v1::StatusUpdate resp;
    auto s = unary(&v1::RepositoryService::Stub::GetStatusSnapshot, req, &resp);
    if (st) *st = s;
    else EXPECT_TRUE(s.ok()) << s.error_message();
    return resp;
  }
  // Takes no status pointer, so it suits only calls that should succeed; a test of a refused
  // summary goes through unary().
  v1::StatusSummary summary(const std::string& id) {
    v1::StatusRequest req;
    req.mutable_repo_id()->set_value(id);
    v1::StatusSummary resp;
    auto s = unary(&v1::RepositoryService::Stub::GetStatusSummary, req, &resp);
    EXPECT_TRUE(s.ok()) << s.error_message();
    return resp;
  }
};

// ---- opening and initialising ----

TEST(OpenRepo, SameFolderKeepsItsIdAndOtherFoldersFail) {
  Server srv;
  TempDir dir;
  fs::path repo = dir.path / "repo";
  init_repo(repo);
  auto first = srv.open(repo);
  EXPECT_EQ(first.repo_id().value().size(), 36u);
  // The branch exists only by name until something is committed, so the head is left out of the
  // answer.
  EXPECT_FALSE(first.has_head()) << "no commit yet";
  EXPECT_EQ(srv.open_id(repo), first.repo_id().value());
  // The id must follow the folder, not the spelling of its path: a symlink to the repository gets
  // the id already given.
  fs::create_directory_symlink(repo, dir.path / "link");
  EXPECT_EQ(srv.open_id(dir.path / "link"), first.repo_id().value());
  EXPECT_TRUE(fs::exists(srv.run.path / "repos" / (first.repo_id().value() + ".path")));
  EXPECT_EQ(trimmed(git(repo, {"config", "core.commitGraph"})), "true");

  grpc::Status st;
  fs::create_directories(repo / "sub");
  // A folder inside a working tree is refused. The git program would walk up to the enclosing
  // repository; opening here does not.
  srv.open(repo / "sub", &st);
  EXPECT_EQ(st.error_code(), grpc::StatusCode::INTERNAL);
  // rfind with position 0 can match only at index 0, which makes this a prefix test. The text
  // after the bracket is left open and printed on failure.
  EXPECT_EQ(st.error_message().rfind("GIT.REPO.OPEN_FAILED: " + (repo / "sub").string() + " (", 0), 0u)
      << st.error_message();
  srv.open("", &st);
  EXPECT_EQ(st.error_code(), grpc::StatusCode::INVALID_ARGUMENT) << "no folder named is the caller's mistake";
  // The two spaces are right: the path between "OPEN_FAILED: " and " (" is empty.
  EXPECT_EQ(st.error_message().rfind("GIT.REPO.OPEN_FAILED:  (", 0), 0u) << st.error_message();
}

TEST(OpenRepo, AnswersHeadAndRemotesWithoutDuplicateUrls) {
  Server srv;
  TempDir dir;
  init_repo(dir.path);
  commit_file(dir.path, "a.txt", "a\n");
  git(dir.path, {"remote", "add", "origin", "https://example.com/a.git"});
  // This push URL repeats the fetch URL and must be listed once, while the fork's differs and must
  // appear as a second entry.
  git(dir.path, {"config", "remote.origin.pushurl", "https://example.com/a.git"});
  git(dir.path, {"remote", "add", "fork", "https://example.com/f.git"});
  git(dir.path, {"config", "remote.fork.pushurl", "ssh://example.com/f.git"});
  auto resp = srv.open(dir.path);
  EXPECT_EQ(resp.head().value(), "refs/heads/main");
  ASSERT_EQ(resp.remotes_size(), 2);
  std::map<std::string, std::vector<std::string>> remotes;
  // Keyed by name, so the order of the remotes does not matter. The order of URLs within one does:
  // fetch first, then push.
  for (const auto& r : resp.remotes()) remotes[r.name()] = {r.urls().begin(), r.urls().end()};
  EXPECT_EQ(remotes["origin"], std::vector<std::string>{"https://example.com/a.git"});
  EXPECT_EQ(remotes["fork"], (std::vector<std::string>{"https://example.com/f.git", "ssh://example.com/f.git"}));
}

TEST(InitRepo, CreatesMissingFoldersWithMainAsHead) {
  Server srv;
  TempDir dir;
  v1::InitRepoRequest req;
  // None of a, a/b or a/b/new exists yet, so the call has to create the parents too.
  req.set_path((dir.path / "a/b/new").string());
  v1::OpenRepoResponse resp;
  auto st = srv.unary(&v1::RepositoryService::Stub::InitRepo, req, &resp);
  ASSERT_TRUE(st.ok()) << st.error_message();
  EXPECT_EQ(resp.head().value(), "refs/heads/main");
  EXPECT_EQ(resp.remotes_size(), 0);
  EXPECT_TRUE(fs::is_directory(dir.path / "a/b/new/.git"));
  // Asks git itself, so the check covers what is on disk and not just what the response says.
  EXPECT_EQ(trimmed(git(dir.path / "a/b/new", {"symbolic-ref", "HEAD"})), "refs/heads/main");
  // Initialising again reuses the folder and its id.
  v1::OpenRepoResponse again;
  ASSERT_TRUE(srv.unary(&v1::RepositoryService::Stub::InitRepo, req, &again).ok());
  EXPECT_EQ(again.repo_id().value(), resp.repo_id().value());
}

// ---- snapshot and summary ----

TEST(StatusSnapshot, RequestChecks) {
  Server srv;
  grpc::Status st;
  // The repo_id field is never set here, which is the caller's mistake. The snapshot("") call
  // further down sets it to an empty string, which counts as an id that is not known.
  v1::StatusRequest no_id;
  v1::StatusUpdate u;
  st = srv.unary(&v1::RepositoryService::Stub::GetStatusSnapshot, no_id, &u);
  EXPECT_EQ(st.error_code(), grpc::StatusCode::INVALID_ARGUMENT);
  EXPECT_EQ(st.error_message(), "repo_id required");
  srv.snapshot("", &st);
  EXPECT_EQ(st.error_code(), grpc::StatusCode::NOT_FOUND);
  EXPECT_EQ(st.error_message(), "repo not found");
  v1::StatusSummary s;
  st = srv.unary(&v1::RepositoryService::Stub::GetStatusSummary, no_id, &s);
  EXPECT_EQ(st.error_message(), "repo_id required");
}

TEST(StatusSnapshot, CleanDirtyAndInvalidation) {
  // Declared before the server, which is given a pointer to it, so it is destroyed after the
  // server.
  ostrel::testing::TestTime now;
  Server srv;
  // With this clock in place the test decides when a cached answer goes stale, by advance() and
  // without sleeping.
  srv.ctx.clock = &now;
  TempDir dir;
  init_repo(dir.path);
  commit_file(dir.path, "a.txt", "1\n2\n");
  std::string id = srv.open_id(dir.path);

  auto clean = srv.snapshot(id);
  EXPECT_EQ(clean.seq(), 1u);
  EXPECT_EQ(clean.repo_id().value(), id);
  EXPECT_EQ(clean.head_ref(), "refs/heads/main");
  EXPECT_EQ(clean.changes_size(), 0);

  write(dir.path / "a.txt", "1\n2\n3\n");
  git(dir.path, {"add", "a.txt"});
  write(dir.path / "a.txt", "1\n2\n3\n4\n");
  // The test clock has not moved since the clean answer, so the new state is asked for by an
  // explicit drop and not by age.
  invalidate_status(srv.ctx, id);
  auto dirty = srv.snapshot(id);
  ASSERT_EQ(dirty.changes_size(), 2);
  EXPECT_TRUE(dirty.changes(0).staged());
  EXPECT_EQ(dirty.changes(0).additions(), 1);
  EXPECT_FALSE(dirty.changes(1).staged());
  EXPECT_EQ(dirty.changes(1).additions(), 1);
  // Still 1 after a different answer: a snapshot does not count up from the one before, unlike the
  // updates within a stream.
  EXPECT_EQ(dirty.seq(), 1u);

  auto summary = srv.summary(id);
  EXPECT_EQ(summary.change_count(), 2u);
  EXPECT_TRUE(summary.dirty());
  EXPECT_EQ(summary.head_ref(), "refs/heads/main");

  // Within the freshness window the cached answer stands; an invalidation ends it at once.
  write(dir.path / "b.txt", "new\n");
  // Exactly kFreshFor old still counts as fresh, so b.txt stays unseen and the count remains 2.
  // Only the invalidation below brings it to 3.
  now.advance(kFreshFor);
  EXPECT_EQ(srv.snapshot(id).changes_size(), 2);
  EXPECT_EQ(srv.summary(id).change_count(), 2u);
  invalidate_status(srv.ctx, id);
  EXPECT_EQ(srv.snapshot(id).changes_size(), 3);
  EXPECT_EQ(srv.summary(id).change_count(), 3u);

  // Past the window, an edit that changes file metadata is seen without any invalidation.
  fs::remove(dir.path / "b.txt");
  // One millisecond beyond the inclusive limit tested above. With b.txt gone, the staged and
  // unstaged changes of a.txt are the two left.
  now.advance(kFreshFor + 1ms);
  auto after = srv.snapshot(id);
  EXPECT_EQ(after.changes_size(), 2);
}

// An operation that moves HEAD or rewrites files drops the cached status when it ends. A snapshot
// asked right after it must not answer the tree from before: the page takes the snapshot's head
// over the stream's newer one, and the stream sends nothing more while the tree stays as it is.
TEST(StatusSnapshot, OperationsThatChangeTheTreeDropTheCachedStatus) {
  // No test clock here: the seeded entries below are stamped with the real time, so they are fresh
  // when each operation runs.
  Server srv;
  TempDir dir;
  const fs::path origin = dir.path / "origin", repo = dir.path / "r";
  init_repo(origin);
  commit_file(origin, "a.txt", "a\n");
  // The docs and src folders are for the sparse step, which keeps the first and must remove the
  // second.
  commit_file(origin, "docs/d.txt", "d\n");
  commit_file(origin, "src/s.txt", "s\n");
  git(dir.path, {"clone", "-q", origin.string(), repo.string()});
  // topic points at the same commit as main, so the checkout cases change which branch HEAD names
  // without changing a file.
  git(repo, {"branch", "topic"});
  // Committed after the clone, so the later pull has something to bring in.
  commit_file(origin, "b.txt", "b\n");
  const std::string id = srv.open_id(repo);
  // Built on the server's own context and called directly, without the stub. Sharing srv.ctx is
  // what lets its SetProfile reach the same status caches as the calls that go over gRPC.
  service::SparseServiceImpl sparse(srv.ctx);

  auto checkout = [&](const std::string& target) {
    v1::CheckoutRequest req;
    req.mutable_repo_id()->set_value(id);
    req.set_target(target);
    v1::CheckoutResponse resp;
    return srv.unary(&v1::RepositoryService::Stub::Checkout, req, &resp);
  };
  // An operation under test, and the name reported when it fails.
  struct Case {
    const char* name;
    std::function<grpc::Status()> run;
  };
  // The order matters, as all cases run on one repository. The pull and the rename need main
  // checked out, which "checkout back" restores, and the rename comes last because no branch
  // called main is left after it.
  const std::vector<Case> cases{
      {"checkout", [&] { return checkout("topic"); }},
      {"checkout back", [&] { return checkout("main"); }},
      {"pull",
       [&] {
         v1::SyncRequest req;
         req.mutable_repo_id()->set_value(id);
         v1::SyncResponse resp;
         return srv.unary(&v1::RepositoryService::Stub::Pull, req, &resp);
       }},
      {"sparse checkout",
       [&] {
         v1::SetSparseProfileRequest req;
         req.mutable_repo_id()->set_value(id);
         req.add_patterns("docs");
         req.set_cone(true);
         v1::OperationProgress resp;
         return sparse.SetProfile(nullptr, &req, &resp);
       }},
      {"renaming the current branch",
       [&] {
         v1::RenameBranchRequest req;
         req.mutable_repo_id()->set_value(id);
         req.set_name("main");
         req.set_new_name("trunk");
         v1::RenameBranchResponse resp;
         return srv.unary(&v1::RepositoryService::Stub::RenameBranch, req, &resp);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cached a moment ago, as a snapshot asked just before the operation would have left it.
    status_caches(srv.ctx).summaries.put(id, CachedSummary{Summary{"refs/heads/before", 0, false}, Clock::now()});
    // The seeded summary claims a clean tree on refs/heads/before, a branch this repository does
    // not have, so an answer taken from it could not pass for a current one.
    const grpc::Status st = c.run();
    ASSERT_TRUE(st.ok()) << st.error_message();
    // Looked at before the next snapshot is asked, since computing that one may fill the cache
    // again.
    EXPECT_FALSE(status_caches(srv.ctx).summaries.get(id).has_value());
    // The expected head comes from git after each case, so one line fits them all:
    // refs/heads/topic after the first checkout, refs/heads/trunk after the rename.
    EXPECT_EQ(srv.snapshot(id).head_ref(), trimmed(git(repo, {"symbolic-ref", "HEAD"})));
  }
  // Checked once all cases have run: the pulled file is still there after the sparse step, while
  // src/s.txt has left the working tree.
  EXPECT_TRUE(fs::exists(repo / "b.txt")) << "pulled";
  EXPECT_FALSE(fs::exists(repo / "src/s.txt")) << "outside the sparse cone";
}

// A delete that stops at a folder (not asked to recurse) has deleted the paths before it: the
// cached status must go all the same, or the next snapshot still lists the deleted file.
TEST(StatusSnapshot, ADeleteThatStopsHalfwayDropsTheCachedStatus) {
  Server srv;
  TempDir dir;
  init_repo(dir.path);
  commit_file(dir.path, "a.txt", "a\n");
  commit_file(dir.path, "docs/d.txt", "d\n");
  write(dir.path / "n.txt", "new\n");  // a dirty tree's snapshot is the one kept
  const std::string id = srv.open_id(dir.path);
  // This call fills the snapshot cache with n.txt as the one change; the entry is then taken out
  // below and put back with a new time.
  ASSERT_EQ(srv.snapshot(id).changes_size(), 1);
  auto cached = status_caches(srv.ctx).snapshots.get(id);
  ASSERT_TRUE(cached.has_value());
  // With a fresh stamp, age cannot be why the next snapshot is recomputed. Only the delete
  // dropping the entry can.
  cached->cached_at = Clock::now();  // as fresh as one asked just before the delete
  status_caches(srv.ctx).snapshots.put(id, *cached);

  v1::DeletePathsRequest req;
  req.mutable_repo_id()->set_value(id);
  // a.txt has to come before docs: paths are handled in order, so the file is already gone when
  // the folder stops the call.
  req.add_paths("a.txt");
  req.add_paths("docs");
  v1::DeletePathsResponse resp;
  const grpc::Status st = srv.unary(&v1::RepositoryService::Stub::DeletePaths, req, &resp);
  // Both halves are needed for the case to mean anything: the call reports failure, and yet the
  // file has been deleted.
  ASSERT_FALSE(st.ok());
  ASSERT_FALSE(fs::exists(dir.path / "a.txt"));
  // In " D" the blank first column means the index is untouched and only the working tree lost the
  // file.
  ASSERT_EQ(git(dir.path, {"status", "--porcelain"}), " D a.txt\n?? n.txt\n") << "git sees the file deleted";
  const auto snap = srv.snapshot(id);
  std::set<std::string> paths;
  // Collected into a set because only which paths are listed matters here, not their order.
  for (const auto& change : snap.changes()) paths.insert(change.path().raw());
  EXPECT_EQ(paths, (std::set<std::string>{"a.txt", "n.txt"}));
}

TEST(StatusSnapshot, ConflictedMergeIsNeverClean) {
  Server srv;
  TempDir dir;
  init_repo(dir.path);
  commit_file(dir.path, "c.txt", "base\n");
  git(dir.path, {"checkout", "-q", "-b", "other"});
  commit_file(dir.path, "c.txt", "theirs\n");
  git(dir.path, {"checkout", "-q", "main"});
  commit_file(dir.path, "c.txt", "ours\n");
  // Expected to stop on a conflict, since both branches rewrite the one line of c.txt from the
  // same base.
  run({"git", "-c", "user.name=t", "-c", "user.email=t@e", "merge", "-q", "other"}, dir.path);
  std::string id = srv.open_id(dir.path);
  auto snap = srv.snapshot(id);
  // The index holds three versions of c.txt during the conflict (base, ours and theirs), but the
  // path must be reported once.
  ASSERT_EQ(snap.changes_size(), 1);
  EXPECT_TRUE(snap.changes(0).conflicted());
  EXPECT_TRUE(srv.summary(id).dirty());
}

TEST(StatusSummary, DetachedHeadAndOpenFailure) {
  ostrel::testing::TestTime now;
  Server srv;
  srv.ctx.clock = &now;
  TempDir dir;
  init_repo(dir.path / "r");
  commit_file(dir.path / "r", "a.txt", "a\n");
  git(dir.path / "r", {"checkout", "-q", "--detach"});
  std::string id = srv.open_id(dir.path / "r");
  auto s = srv.summary(id);
  // A detached HEAD names no branch, so the literal HEAD stands where a refs/heads/ name would be.
  EXPECT_EQ(s.head_ref(), "HEAD");
  EXPECT_FALSE(s.dirty());

  // Ends the freshness window, so the snapshot has to go back to the folder that is about to
  // vanish.
  now.advance(kFreshFor + 1ms);
  fs::remove_all(dir.path / "r");
  grpc::Status st;
  srv.snapshot(id, &st);
  // The id is still registered, so this is a failure to open the folder and not the NOT_FOUND that
  // an unknown id gets.
  EXPECT_EQ(st.error_code(), grpc::StatusCode::INTERNAL);
  EXPECT_EQ(st.error_message().rfind("GIT.REPO.OPEN_FAILED: ", 0), 0u) << st.error_message();
}

TEST(StatusSnapshot, BareRepositoryAnswersTheListingError) {
  Server srv;
  TempDir dir;
  run({"git", "init", "-q", "--bare", (dir.path / "bare.git").string()});
  // Opening a bare repository works. Status is what fails, as there is no working tree to compare
  // with.
  std::string id = srv.open_id(dir.path / "bare.git");
  grpc::Status st;
  srv.snapshot(id, &st);
  EXPECT_EQ(st.error_code(), grpc::StatusCode::INTERNAL);
  EXPECT_NE(st.error_message().find("bare"), std::string::npos) << st.error_message();
}

// ---- stream ----

// Reads a status stream on its own thread into a queue.
struct StreamReader {
  // A member and not a local of the constructor: it must live as long as the call, and the
  // destructor cancels through it.
  grpc::ClientContext rpc_ctx;
  std::unique_ptr<grpc::ClientReader<v1::StatusUpdate>> reader;
  std::thread thread;
  // Guards items, ended and final, which the reading thread writes and the test thread reads.
  std::mutex mu;
  std::condition_variable cv;
  std::deque<v1::StatusUpdate> items;
  // Set under the same lock as final and after it, so once wait_end() has returned true, final
  // holds the stream's real status.
  bool ended = false;
  grpc::Status final;

  // Sends the request and starts the reading thread last, when every member it touches has been
  // constructed. A StreamReader must be declared after its Server, so that it is destroyed first.
  StreamReader(Server& srv, const std::string& id) {
    v1::StatusRequest req;
    req.mutable_repo_id()->set_value(id);
    reader = srv.client->stub().GetStatus(&rpc_ctx, req);
    thread = std::thread([this] {
      v1::StatusUpdate u;
      // Read blocks until a message comes or the stream ends. The lock is taken only afterwards,
      // so next() is not held up while nothing arrives.
      while (reader->Read(&u)) {
        std::lock_guard lock(mu);
        items.push_back(u);
        cv.notify_all();
      }
      // Called after Read has returned false, as gRPC requires, and outside the lock because it
      // may block.
      auto st = reader->Finish();
      std::lock_guard lock(mu);
      final = st;
      ended = true;
      cv.notify_all();
    });
  }
  // The cancel makes a blocked Read return false, so the thread can finish and be joined. Without
  // it the join would wait for as long as the server kept the stream open.
  ~StreamReader() {
    rpc_ctx.TryCancel();
    thread.join();
  }
  // Takes the oldest queued update, waiting up to `within`. An empty result means that nothing
  // came in time or that the stream ended; wait_end() tells which.
  std::optional<v1::StatusUpdate> next(std::chrono::milliseconds within) {
    std::unique_lock lock(mu);
    // The end of the stream also wakes the wait, so a dead stream does not use up the whole
    // timeout. Updates queued before the end are still handed out first.
    if (!cv.wait_for(lock, within, [&] { return !items.empty() || ended; }) || items.empty()) return std::nullopt;
    auto u = items.front();
    items.pop_front();
    return u;
  }
  // Returns false on timeout. Updates still in the queue are left there.
  bool wait_end(std::chrono::milliseconds within) {
    std::unique_lock lock(mu);
    return cv.wait_for(lock, within, [&] { return ended; });
  }
};

TEST(StatusStream, UpdatesOnlyOnChangeAndEndsWithItsClient) {
  Server srv;
  TempDir dir;
  init_repo(dir.path);
  commit_file(dir.path, "a.txt", "a\n");
  std::string id = srv.open_id(dir.path);
  {
    StreamReader stream(srv, id);
    auto t0 = std::chrono::steady_clock::now();
    // The wait is longer than the one second allowed below, so a late first update is reported as
    // late and not as missing.
    auto first = stream.next(2s);
    ASSERT_TRUE(first);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 1s) << "first update must come at once";
    EXPECT_EQ(first->seq(), 1u);
    EXPECT_EQ(first->head_ref(), "refs/heads/main");
    EXPECT_EQ(first->changes_size(), 0);

    // Nothing changes: no update across several re-checks.
    EXPECT_FALSE(stream.next(2500ms));

    // A working-tree edit (no HEAD or index change) is seen within the clean re-check interval.
    write(dir.path / "a.txt", "a\nb\n");
    auto second = stream.next(3500ms);
    ASSERT_TRUE(second);
    // The quiet re-checks used up no number: seq counts the updates sent, not the checks made.
    EXPECT_EQ(second->seq(), 2u);
    ASSERT_EQ(second->changes_size(), 1);
    EXPECT_EQ(second->changes(0).path().display_hint(), "a.txt");

    // Staging rewrites the index: the next tick recomputes at once.
    git(dir.path, {"add", "a.txt"});
    // A shorter wait than for the edit above, because a changed index must be noticed without
    // waiting for the clean re-check.
    auto third = stream.next(1500ms);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->seq(), 3u);
    // Once staged, the file equals the index, so the unstaged entry is replaced by a staged one
    // and the count stays at 1.
    ASSERT_EQ(third->changes_size(), 1);
    EXPECT_TRUE(third->changes(0).staged());

    // Asked inside the block, while the reader still holds the stream open; leaving the block
    // cancels it.
    EXPECT_EQ(status_caches(srv.ctx).open_streams.load(), 1);
  }
  // The client cancelled (StreamReader's destructor): the server side ends promptly.
  auto deadline = std::chrono::steady_clock::now() + 1s;
  // The cancel reaches the server asynchronously, so the counter is polled for up to a second
  // before the final check.
  while (status_caches(srv.ctx).open_streams.load() != 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_EQ(status_caches(srv.ctx).open_streams.load(), 0);
}

TEST(StatusStream, EndsWithTheTickErrorWhenTheRepositoryDisappears) {
  Server srv;
  TempDir dir;
  init_repo(dir.path / "r");
  commit_file(dir.path / "r", "a.txt", "a\n");
  std::string id = srv.open_id(dir.path / "r");
  StreamReader stream(srv, id);
  // Waits until the stream is running, so the error below comes from a later re-check and not from
  // a refused request.
  ASSERT_TRUE(stream.next(2s));
  // The service's background commit-graph write may still add a lock file while the folder goes.
  std::error_code removing;
  // The error_code overload does not throw, so a file that appears in the middle of a removal just
  // leads to another try, 50 at most.
  for (int tries = 0; tries < 50 && fs::exists(dir.path / "r"); ++tries) fs::remove_all(dir.path / "r", removing);
  ASSERT_FALSE(fs::exists(dir.path / "r")) << removing.message();
  ASSERT_TRUE(stream.wait_end(4s));
  // Can be read without the lock: wait_end() has returned true, and the thread does not write
  // final again.
  EXPECT_EQ(stream.final.error_code(), grpc::StatusCode::INTERNAL);
  EXPECT_EQ(stream.final.error_message().rfind("GIT.REPO.OPEN_FAILED: ", 0), 0u) << stream.final.error_message();
}

TEST(StatusStream, RefusesBadRequests) {
  Server srv;
  v1::StatusRequest req;
  req.mutable_repo_id()->set_value("nope");
  grpc::ClientContext rpc_ctx;
  auto reader = srv.client->stub().GetStatus(&rpc_ctx, req);
  v1::StatusUpdate u;
  // A refused stream shows up as a Read that yields nothing; the reason is available only from
  // Finish.
  EXPECT_FALSE(reader->Read(&u));
  auto st = reader->Finish();
  EXPECT_EQ(st.error_code(), grpc::StatusCode::NOT_FOUND);
  EXPECT_EQ(st.error_message(), "repo not found");
}

// ---- epoch ----

TEST(RepoEpoch, EarliestRootCommitTime) {
  Server srv;
  TempDir dir;
  init_repo(dir.path);
  // Commits one file at a fixed time. Both dates go through the environment, where git reads them,
  // and "@1500000000 +0000" is git's form for seconds since 1970 with a time zone.
  auto commit_at = [&](const std::string& file, const std::string& when) {
    write(dir.path / file, file);
    git(dir.path, {"add", file});
    run({"env", "GIT_COMMITTER_DATE=" + when, "GIT_AUTHOR_DATE=" + when, "git", "-c", "user.name=t", "-c",
         "user.email=t@e", "commit", "-q", "-m", file},
        dir.path);
  };
  std::string id = srv.open_id(dir.path);
  v1::GetRepoEpochRequest req;
  req.mutable_repo_id()->set_value(id);
  v1::GetRepoEpochResponse resp;
  EXPECT_FALSE(srv.unary(&v1::RepositoryService::Stub::GetRepoEpoch, req, &resp).ok()) << "no commit, no epoch";

  commit_at("a", "@1500000000 +0000");
  commit_at("b", "@1600000000 +0000");
  ASSERT_TRUE(srv.unary(&v1::RepositoryService::Stub::GetRepoEpoch, req, &resp).ok());
  // The time of a, the root commit. The later b has a parent and does not count.
  EXPECT_EQ(resp.timestamp(), 1500000000);

  // An unrelated history with an older root, merged in.
  git(dir.path, {"checkout", "-q", "--orphan", "old"});
  // An orphan checkout keeps the old branch's index and files, so they are cleared first; commit c
  // then holds its own file alone.
  git(dir.path, {"rm", "-rfq", "."});
  commit_at("c", "@1400000000 +0000");
  git(dir.path, {"checkout", "-q", "main"});
  // The merge makes both roots reachable from main, 1500000000 and 1400000000, and the older must
  // win. The first answer for this id must therefore not be kept once HEAD has moved.
  run({"git", "-c", "user.name=t", "-c", "user.email=t@e", "merge", "-q", "--allow-unrelated-histories", "-m", "m",
       "old"},
      dir.path);
  ASSERT_TRUE(srv.unary(&v1::RepositoryService::Stub::GetRepoEpoch, req, &resp).ok());
  EXPECT_EQ(resp.timestamp(), 1400000000);

  v1::GetRepoEpochRequest none;
  auto st = srv.unary(&v1::RepositoryService::Stub::GetRepoEpoch, none, &resp);
  EXPECT_EQ(st.error_message(), "repo_id required");
}

// ---- tree listing ----

std::vector<std::tuple<std::string, std::string, std::string, std::string>> listing(Server& srv, const std::string& id,
                                                                                    const std::string& rev,
                                                                                    const std::string& path,
                                                                                    grpc::Status* st = nullptr) {
  // Asks for one folder at a revision; "WIP" stands for the working state. As in Server, a failed
  // call fails the test unless `st` is given.
  v1::TreeListRequest req;
  req.mutable_repo_id()->set_value(id);
  req.set_commit_sha(rev);
  req.set_path(path);
  v1::TreeListResponse resp;
  auto s = srv.unary(&v1::RepositoryService::Stub::GetTreeList, req, &resp);
  if (st) *st = s;
  else EXPECT_TRUE(s.ok()) << s.error_message();
  // Each row is name, kind, id and path. A 40-character id is replaced by "<oid>", so expected
  // rows need no real hashes, while markers such as FAST_INDEX stay readable.
  std::vector<std::tuple<std::string, std::string, std::string, std::string>> out;
  for (const auto& e : resp.entries())
    out.emplace_back(e.name(), e.kind(), e.id().size() == 40 ? "<oid>" : e.id(), e.path());
  return out;
}

TEST(TreeList, WorkingStateAndCommits) {
  Server srv;
  TempDir dir;
  init_repo(dir.path);
  commit_file(dir.path, "src/lib.rs", "x\n");
  commit_file(dir.path, "README", "r\n");
  commit_file(dir.path, "B", "b\n");
  write(dir.path / "notes.txt", "n\n");
  fs::remove(dir.path / "B");  // deleted in the working tree, still in the index
  std::string id = srv.open_id(dir.path);
  using T = std::tuple<std::string, std::string, std::string, std::string>;
  // Tracked rows come from the index, which is why the deleted B is still listed. Untracked files
  // are merged in, names sort by byte with capitals first, and src stands for all that lies
  // beneath it.
  EXPECT_EQ(listing(srv, id, "WIP", ""), (std::vector<T>{{"B", "blob", "FAST_INDEX", "B"},
                                                         {"README", "blob", "FAST_INDEX", "README"},
                                                         {"notes.txt", "blob", "UNTRACKED", "notes.txt"},
                                                         {"src", "tree", "FAST_INDEX", "src"}}));
  EXPECT_EQ(listing(srv, id, "WIP", "src"), (std::vector<T>{{"lib.rs", "blob", "FAST_INDEX", "src/lib.rs"}}));
  // A path that climbs out of the repository gives an empty list and no error: without a status
  // pointer, listing() also requires the call to succeed.
  EXPECT_TRUE(listing(srv, id, "WIP", "../..").empty());

  EXPECT_EQ(listing(srv, id, "main", "src"), (std::vector<T>{{"lib.rs", "blob", "<oid>", "src/lib.rs"}}));
  EXPECT_TRUE(listing(srv, id, "main", "missing").empty());
  // The branch moves on: the listing follows it, since listings are kept per commit id.
  commit_file(dir.path, "src/new.rs", "n\n");
  // "main" was listed with one entry just before, so a listing kept under the branch's name would
  // still give 1 here. HEAD~1 below must go on giving the old one.
  EXPECT_EQ(listing(srv, id, "main", "src").size(), 2u);
  EXPECT_EQ(listing(srv, id, "HEAD~1", "src").size(), 1u);

  grpc::Status st;
  listing(srv, id, "no-such-rev", "", &st);
  // A revision that names nothing is the caller's.
  EXPECT_EQ(st.error_code(), grpc::StatusCode::NOT_FOUND);
  v1::TreeListRequest no_id;
  v1::TreeListResponse resp;
  st = srv.unary(&v1::RepositoryService::Stub::GetTreeList, no_id, &resp);
  EXPECT_EQ(st.error_code(), grpc::StatusCode::INVALID_ARGUMENT);
  // The tree call words its refusals its own way: "repo_id" and "repo", where the status calls say
  // "repo_id required" and "repo not found".
  EXPECT_EQ(st.error_message(), "repo_id");
  listing(srv, "unknown", "WIP", "", &st);
  EXPECT_EQ(st.error_code(), grpc::StatusCode::NOT_FOUND);
  EXPECT_EQ(st.error_message(), "repo");
}

// A repository of `files` committed files in 1,000 folders, every one of them then modified.
fs::path make_all_modified(const fs::path& repo, int files) {
  init_repo(repo);
  // Spreads the files evenly by remainder: file 1234 goes to folder-234.
  auto name = [](int i) { return "folder-" + std::to_string(i % 1000) + "/file-" + std::to_string(i) + ".txt"; };
  // The whole history is one fast-import stream, which avoids running git once per file. Blobs
  // come first, so the commit can refer to them by mark.
  std::string stream;
  for (int i = 0; i < files; ++i) {
    std::string data = "line " + std::to_string(i) + "\n";
    // Marks start at 1, hence i + 1. The data count must be the exact number of bytes, so it is
    // taken from the string itself.
    stream += "blob\nmark :" + std::to_string(i + 1) + "\ndata " + std::to_string(data.size()) + "\n" + data + "\n";
  }
  // The 4 counts "big" and its newline.
  stream += "commit refs/heads/main\ncommitter T <t@example.com> 1700000000 +0000\ndata 4\nbig\n";
  for (int i = 0; i < files; ++i) stream += "M 100644 :" + std::to_string(i + 1) + " " + name(i) + "\n";
  stream += "\n";
  git(repo, {"fast-import", "--quiet"}, stream);
  // fast-import writes only objects and the branch; the reset fills the index and the working tree
  // from them.
  git(repo, {"reset", "-q", "--hard", "main"});
  for (int i = 0; i < files; ++i) std::ofstream(repo / name(i), std::ios::app) << "modified\n";
  return repo;
}

// Paths of `git status --porcelain -z` (no renames are involved).
std::vector<std::string> porcelain_paths(const fs::path& repo) {
  std::string out = git(repo, {"status", "--porcelain", "-z", "--untracked-files=all"});
  std::vector<std::string> paths;
  for (std::size_t pos = 0; pos < out.size();) {
    std::size_t end = out.find('\0', pos);
    // A record is two status letters, a space, the path and a NUL. For " M folder-0/file-0.txt"
    // the path starts at pos + 3, and the length drops the same three characters.
    paths.push_back(out.substr(pos + 3, end - pos - 3));
    pos = end + 1;
  }
  return paths;
}

TEST(StatusWindows, HundredThousandChangesCrossInWindowsAsGitListsThem) {
  TempDir dir;
  fs::path repo = make_all_modified(dir.path / "big", 100000);
  auto expected = porcelain_paths(repo);
  ASSERT_EQ(expected.size(), 100000u);
  Server srv;
  // The first window waits for the cold status of every change, which on a busy machine takes more
  // than a small repository's call limit.
  srv.call_limit = ostrel::testing::scaled(600s);
  std::string id = srv.open_id(repo);

  // The snapshot, window after window, each under the bound every program holds.
  std::vector<std::string> gathered;
  std::string fingerprint;
  int windows = 0;
  while (windows == 0 || gathered.size() < 100000u) {
    v1::StatusRequest req;
    req.mutable_repo_id()->set_value(id);
    // The next window starts where the gathered ones end, so a window of any size leads on without
    // a gap.
    req.set_changes_offset(static_cast<std::uint32_t>(gathered.size()));
    v1::StatusUpdate part;
    auto st = srv.unary(&v1::RepositoryService::Stub::GetStatusSnapshot, req, &part);
    ASSERT_TRUE(st.ok()) << st.error_message();
    ++windows;
    EXPECT_LE(part.ByteSizeLong(), wire::kMaxMessageBytes);
    ASSERT_EQ(part.changes_total(), 100000u);
    ASSERT_EQ(part.changes_offset(), gathered.size());
    // Also keeps the loop finite: an empty window would leave the offset where it is.
    ASSERT_GT(part.changes_size(), 0);
    if (fingerprint.empty()) fingerprint = part.changes_fingerprint();
    // The same fingerprint on every window shows that they are cut from one status. Offsets into
    // two different lists would not fit together.
    EXPECT_EQ(part.changes_fingerprint(), fingerprint);
    for (const auto& c : part.changes()) gathered.push_back(c.path().raw());
  }
  // Shows that the size limit really split the reply.
  EXPECT_GT(windows, 1);
  // Compared as sets, since the order may differ from git's. A path repeated in place of another
  // would still show, because the set would then be short of 100000.
  EXPECT_EQ(std::set<std::string>(gathered.begin(), gathered.end()),
            std::set<std::string>(expected.begin(), expected.end()));

  // A window asked for by its size.
  v1::StatusRequest small;
  small.mutable_repo_id()->set_value(id);
  small.set_changes_offset(99998);
  small.set_changes_limit(5);
  v1::StatusUpdate tail;
  ASSERT_TRUE(srv.unary(&v1::RepositoryService::Stub::GetStatusSnapshot, small, &tail).ok());
  // Starting at 99998 of 100000, only entries 99998 and 99999 are left, so the limit of 5 is cut
  // to 2.
  ASSERT_EQ(tail.changes_size(), 2);
  EXPECT_EQ(tail.changes(0).path().raw(), gathered[99998]);

  v1::StatusSummary summary = srv.summary(id);
  EXPECT_EQ(summary.change_count(), 100000u);

  // The stream's first status comes as parts of one seq that together hold every change.
  StreamReader stream(srv, id);
  std::vector<std::string> streamed;
  std::uint64_t seq = 0;
  while (streamed.size() < 100000u) {
    auto u = stream.next(300s);
    ASSERT_TRUE(u) << "after " << streamed.size() << " changes: " << stream.final.error_message();
    EXPECT_LE(u->ByteSizeLong(), wire::kMaxMessageBytes);
    // The first part sets the seq that all the others must share; a new number would mean another
    // status had begun.
    if (streamed.empty()) seq = u->seq();
    EXPECT_EQ(u->seq(), seq);
    ASSERT_EQ(u->changes_offset(), streamed.size());
    ASSERT_EQ(u->changes_total(), 100000u);
    for (const auto& c : u->changes()) streamed.push_back(c.path().raw());
  }
  // Compared as lists, so the stream must give the same order as the snapshot windows.
  EXPECT_EQ(streamed, gathered);
}

TEST(StatusWindows, SmallStatusIsOneWholeReply) {
  Server srv;
  TempDir dir;
  init_repo(dir.path);
  commit_file(dir.path, "a.txt", "a\n");
  std::string id = srv.open_id(dir.path);
  EXPECT_EQ(srv.snapshot(id).changes_total(), 0u);
  write(dir.path / "a.txt", "a2\n");
  write(dir.path / "b.txt", "b\n");
  v1::StatusUpdate whole;
  // The real clock runs here and nothing invalidates the cache, so the earlier clean answer may
  // stand for a while. Polls for up to 100 times 50 ms, about five seconds.
  for (int i = 0; i < 100 && whole.changes_size() != 2; ++i) {
    std::this_thread::sleep_for(50ms);
    whole = srv.snapshot(id);
  }
  ASSERT_EQ(whole.changes_size(), 2);
  EXPECT_EQ(whole.changes_total(), 2u);
  EXPECT_EQ(whole.changes_offset(), 0u);
  StreamReader stream(srv, id);
  auto first = stream.next(5s);
  ASSERT_TRUE(first);
  // Both changes must be in the very first update, not spread over parts.
  EXPECT_EQ(first->changes_size(), 2);
  EXPECT_EQ(first->changes_total(), 2u);
}

TEST(TreeList, FolderOfHundredThousandEntriesCrossesInWindows) {
  TempDir dir;
  fs::path repo = dir.path / "wide";
  init_repo(repo);
  constexpr int kFiles = 100000;
  // mktree takes a wide folder at once, where fast-import's costs grow with the square of it.
  std::string blob = git(repo, {"hash-object", "-w", "--stdin"}, "x\n");
  // Drops the newline after the object id, which would otherwise break the rows built from it. The
  // same is done for each id below.
  blob.pop_back();
  std::string rows;
  // Every entry points at the same blob, so the folder is wide without 100000 objects being
  // written.
  for (int i = 0; i < kFiles; ++i) rows += "100644 blob " + blob + "\tentry-" + std::to_string(i) + ".txt\n";
  std::string wide = git(repo, {"mktree"}, rows);
  wide.pop_back();
  // Wraps the wide folder in a root tree that has it as its only entry.
  std::string top = git(repo, {"mktree"}, "040000 tree " + wide + "\twide\n");
  top.pop_back();
  std::string commit = git(repo, {"commit-tree", top, "-m", "wide"});
  commit.pop_back();
  // Only the branch moves; no files are checked out, and none are needed because the listing is
  // asked for by revision.
  git(repo, {"update-ref", "refs/heads/main", commit});
  // The slash at the end makes git list what is in the folder instead of the folder itself.
  std::string names = git(repo, {"ls-tree", "--name-only", "HEAD", "wide/"});
  std::vector<std::string> expected;
  for (std::size_t pos = 0; pos < names.size();) {
    std::size_t end = names.find('\n', pos);
    expected.push_back(names.substr(pos, end - pos).substr(5));  // past "wide/"
    pos = end + 1;
  }
  ASSERT_EQ(expected.size(), static_cast<std::size_t>(kFiles));
  Server srv;
  std::string id = srv.open_id(repo);
  // A cold listing and the kept one answer alike.
  for (int round = 0; round < 2; ++round) {
    std::vector<std::string> gathered;
    int windows = 0;
    while (windows == 0 || gathered.size() < expected.size()) {
      v1::TreeListRequest req;
      req.mutable_repo_id()->set_value(id);
      req.set_commit_sha("main");
      req.set_path("wide");
      req.set_entries_offset(static_cast<std::uint32_t>(gathered.size()));
      v1::TreeListResponse part;
      auto st = srv.unary(&v1::RepositoryService::Stub::GetTreeList, req, &part);
      ASSERT_TRUE(st.ok()) << st.error_message();
      ++windows;
      EXPECT_LE(part.ByteSizeLong(), wire::kMaxMessageBytes);
      ASSERT_EQ(part.entries_total(), expected.size());
      // As with the status windows, an empty part would make this loop run for ever.
      ASSERT_GT(part.entries_size(), 0);
      for (const auto& e : part.entries()) gathered.push_back(e.name());
    }
    EXPECT_GT(windows, 1) << round;
    // Order counts here and is git's byte order, not the numeric one: entry-10.txt comes before
    // entry-2.txt.
    EXPECT_EQ(gathered, expected) << round;
  }
  v1::TreeListRequest limited;
  limited.mutable_repo_id()->set_value(id);
  limited.set_commit_sha("main");
  limited.set_path("wide");
  limited.set_entries_offset(10);
  limited.set_entries_limit(3);
  v1::TreeListResponse three;
  ASSERT_TRUE(srv.unary(&v1::RepositoryService::Stub::GetTreeList, limited, &three).ok());
  // Offset 10 with limit 3 gives entries 10, 11 and 12.
  ASSERT_EQ(three.entries_size(), 3);
  EXPECT_EQ(three.entries(0).name(), expected[10]);
}

TEST(TreeList, SubmoduleEntryIsUnknownAndLinkedWorktreeListsUntracked) {
  Server srv;
  TempDir dir;
  fs::path sub = dir.path / "sub";
  init_repo(sub);
  commit_file(sub, "s.txt", "s\n");
  fs::path top = dir.path / "top";
  init_repo(top);
  commit_file(top, "t.txt", "t\n");
  // git refuses to clone a submodule from a local path by default, so that transport is allowed
  // for this one command.
  git(top, {"-c", "protocol.file.allow=always", "submodule", "add", "-q", sub.string(), "mod"});
  git(top, {"commit", "-q", "-m", "sub"});
  std::string id = srv.open_id(top);
  auto entries = listing(srv, id, "HEAD", "");
  // The three are .gitmodules, mod and t.txt in sorted order, which puts the submodule at index 1.
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(std::get<0>(entries[1]), "mod");
  // A submodule entry records a commit of another repository, so it is neither a blob nor a tree.
  EXPECT_EQ(std::get<1>(entries[1]), "unknown");

  git(top, {"worktree", "add", "-q", (dir.path / "wt").string(), "-b", "wt"});
  std::string wt = srv.open_id(dir.path / "wt");
  // Rows listed for a linked worktree must carry UNTRACKED, not the FAST_INDEX marker that tracked
  // files get in the main one. The row's name is printed if one differs.
  for (const auto& e : listing(srv, wt, "WIP", "")) EXPECT_EQ(std::get<2>(e), "UNTRACKED") << std::get<0>(e);
}

}  // namespace
}  // namespace ostrel::git_core::status
