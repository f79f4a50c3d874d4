// The indexer probe against a small IndexerService in this process, and against no indexer at all.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "context/context.h"
#include "status/indexer_probe.h"
#include "status/snapshot.h"
#include "status/store.h"
#include "ostrel/common/rpc/channels.h"
#include "ostrel/common/rpc/servers.h"
#include "ostrel/common/testing/test_time.h"
#include "tests/support/fixture.h"
#include "ostrel/common/testing/backend_server.h"

namespace ostrel::git_core::status {
namespace {

namespace v1 = gitclient::v1;
using namespace std::chrono_literals;

// The limit of calls that must be answered: a loaded machine can hold a first connection for
// seconds, and a cut-off there would read as the indexer failing.
constexpr auto kAnswerLimit = 30s;
using Clock = std::chrono::steady_clock;

// Answers GetSnapshot with scripted messages, then ends the stream or keeps it open.
class FakeIndexer final : public v1::IndexerService::Service {
 public:
  std::vector<v1::IndexerSnapshotResponse> messages;
  bool keep_open = false;
  std::atomic<int> calls{0};
  grpc::Status GetSnapshot(grpc::ServerContext* rpc_ctx, const v1::IndexerSnapshotRequest*,
                           grpc::ServerWriter<v1::IndexerSnapshotResponse>* writer) override {
    ++calls;
    for (const auto& m : messages) writer->Write(m);
    while (keep_open && !rpc_ctx->IsCancelled()) std::this_thread::sleep_for(5ms);
    return grpc::Status::OK;
  }
};

v1::IndexerSnapshotResponse snapshot_of(const std::string& repo, std::vector<std::pair<std::string, int>> changes) {
  v1::IndexerSnapshotResponse r;
  r.mutable_snapshot()->set_repo_id(repo);
  for (auto& [path, kind] : changes) {
    auto* c = r.mutable_snapshot()->add_changes();
    c->set_path(path);
    c->set_kind(static_cast<v1::SnapshotChangeKind>(kind));
  }
  return r;
}

struct ProbeTest : ::testing::Test {
  testing::TempDir run;
  ostrel::testing::TestTime now;  // the clock of a test that sets it on ctx
  ServiceContext ctx;
  FakeIndexer fake;
  std::unique_ptr<grpc::Server> server;
  void SetUp() override {
    ::setenv("OSTREL_SERVICE_TOKEN", "probe-test-token", 1);
    init_context(ctx, run.path);
  }
  void start() {
    int port = 0;
    server = ostrel::testing::serve_backend("127.0.0.1:0", {&fake}, &port);
    ::setenv("OSTREL_INDEXER_ADDR", ("http://127.0.0.1:" + std::to_string(port)).c_str(), 1);
  }
  void TearDown() override {
    if (server) server->Shutdown(std::chrono::system_clock::now() + 2s);
    ::unsetenv("OSTREL_INDEXER_ADDR");
  }
};

// The probe's own time limit is short: on a busy machine the first call may spend it connecting,
// or be cut off mid-stream. Asks again (clearing the cooldown that leaves) until `count` entries
// came, for at most ten seconds.
std::optional<std::vector<SnapshotEntry>> fetch_all(ServiceContext& ctx, const std::string& repo, std::size_t count) {
  std::optional<std::vector<SnapshotEntry>> entries;
  for (auto deadline = Clock::now() + 10s; Clock::now() < deadline; std::this_thread::sleep_for(20ms)) {
    entries = fetch_indexer_entries(ctx, repo, "/repo", kAnswerLimit);
    if (entries && entries->size() == count) break;
    note_indexer_probe_success(ctx, indexer_address());
  }
  return entries;
}

TEST_F(ProbeTest, GathersEntriesOfTheRequestedRepository) {
  fake.messages = {snapshot_of("r1", {{"a.txt", 1}, {"", 2}}), v1::IndexerSnapshotResponse{},
                   snapshot_of("other", {{"b.txt", 3}})};
  start();
  auto entries = fetch_all(ctx, "r1", 2);
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), 2u) << "only the first snapshot's repository id is compared";
  EXPECT_EQ((*entries)[0].path, "a.txt");
  EXPECT_EQ((*entries)[0].kind, SnapshotKind::Created);
  EXPECT_EQ((*entries)[1].kind, SnapshotKind::Removed);
  // A snapshot of another repository first: nothing is used, and it counts as a success.
  EXPECT_FALSE(fetch_indexer_entries(ctx, "other-first", "/repo", 2s));
  EXPECT_FALSE(should_skip_indexer_probe(ctx, indexer_address()));

  // The bare form the indexer itself listens on names the same indexer.
  const std::string url = indexer_address();
  ::setenv("OSTREL_INDEXER_ADDR", url.substr(std::string("http://").size()).c_str(), 1);
  EXPECT_EQ(indexer_address(), url);
  EXPECT_TRUE(fetch_all(ctx, "r1", 2));
}

TEST_F(ProbeTest, AFailureQuietsThatAddressForTheCooldown) {
  ctx.clock = &now;
  // With the probe's own limit: a refusal that a busy machine delays past a caller's shorter limit
  // would read as that caller's cut-off, which leaves the cooldown alone.
  ::setenv("OSTREL_INDEXER_ADDR", "http://127.0.0.1:1", 1);  // nothing listens there
  EXPECT_FALSE(fetch_indexer_entries(ctx, "r", std::nullopt, kProbeOwnLimit));
  EXPECT_TRUE(should_skip_indexer_probe(ctx, "http://127.0.0.1:1"));
  EXPECT_FALSE(should_skip_indexer_probe(ctx, "http://127.0.0.1:2")) << "the cooldown is per address";

  ::setenv("OSTREL_INDEXER_ADDR", "not a uri", 1);
  EXPECT_FALSE(fetch_indexer_entries(ctx, "r", std::nullopt));
  EXPECT_TRUE(should_skip_indexer_probe(ctx, indexer_address()));

  // Inside the cooldown a running indexer is not even called; after a success it is.
  fake.messages = {snapshot_of("r", {{"a.txt", 1}})};
  start();
  note_indexer_probe_failure(ctx, indexer_address());
  EXPECT_FALSE(fetch_indexer_entries(ctx, "r", std::nullopt, 2s));
  EXPECT_EQ(fake.calls.load(), 0);
  note_indexer_probe_success(ctx, indexer_address());
  EXPECT_TRUE(fetch_indexer_entries(ctx, "r", std::nullopt, kAnswerLimit));
  EXPECT_EQ(fake.calls.load(), 1);

  // The cooldown ends by itself once its time has passed.
  note_indexer_probe_failure(ctx, indexer_address());
  now.advance(kProbeCooldown - 1ms);
  EXPECT_TRUE(should_skip_indexer_probe(ctx, indexer_address()));
  EXPECT_FALSE(start_indexer_probe(ctx, "r", run.path.string()).result.valid()) << "no probe in the cooldown";
  now.advance(1ms);
  EXPECT_FALSE(should_skip_indexer_probe(ctx, indexer_address()));
  EXPECT_TRUE(fetch_indexer_entries(ctx, "r", std::nullopt, kAnswerLimit));
  EXPECT_EQ(fake.calls.load(), 2);
}

// A probe started beside a computation gives what the indexer answered, and nothing at all from
// an indexer that keeps its stream open past the caller's limit, from one that is not there, or
// from a service that is stopping.
TEST_F(ProbeTest, AStartedProbeGivesTheAnswerOrNothing) {
  fake.messages = {snapshot_of("r1", {{"a.txt", 2}})};
  start();
  // On a busy machine a probe may spend the caller's limit connecting; that one gives nothing
  // and is asked again, for at most ten seconds.
  std::optional<std::vector<SnapshotEntry>> got;
  for (auto deadline = Clock::now() + 10s; !got && Clock::now() < deadline;) {
    auto probe = start_indexer_probe(ctx, "r1", run.path.string());
    ASSERT_TRUE(probe.result.valid());
    got = finish_indexer_probe(probe);
  }
  ASSERT_TRUE(got);
  ASSERT_EQ(got->size(), 1u);
  EXPECT_EQ((*got)[0].path, "a.txt");

  fake.keep_open = true;
  const int calls = fake.calls.load();
  for (auto deadline = Clock::now() + 10s; fake.calls.load() == calls && Clock::now() < deadline;) {
    auto slow = start_indexer_probe(ctx, "r1", run.path.string());
    ASSERT_TRUE(slow.result.valid());
    EXPECT_FALSE(finish_indexer_probe(slow));
  }
  EXPECT_GT(fake.calls.load(), calls) << "the indexer was reached and kept its stream open";
  EXPECT_FALSE(should_skip_indexer_probe(ctx, indexer_address()));

  ::setenv("OSTREL_INDEXER_ADDR", "http://127.0.0.1:1", 1);  // nothing listens there
  auto refused = start_indexer_probe(ctx, "r1", run.path.string());
  EXPECT_FALSE(finish_indexer_probe(refused));

  ::setenv("OSTREL_INDEXER_ADDR", "not a uri", 1);
  note_indexer_probe_success(ctx, indexer_address());
  ctx.probes.stop();
  auto stopping = start_indexer_probe(ctx, "r1", run.path.string());
  EXPECT_FALSE(stopping.result.valid());
  EXPECT_FALSE(finish_indexer_probe(stopping));
}

TEST_F(ProbeTest, AnIndexerThatKeepsItsStreamOpenIsCutOffWithoutCooldown) {
  fake.messages = {snapshot_of("r1", {{"a.txt", 2}})};
  fake.keep_open = true;
  start();
  // On a busy machine the caller's limit may run out while the call is still connecting, before
  // the indexer sees it; that is cut off the same way, so the probe is asked again until one call
  // has reached the indexer, for at most ten seconds. Every one ends at once and leaves no cooldown.
  for (auto deadline = Clock::now() + 10s; fake.calls.load() == 0 && Clock::now() < deadline;) {
    auto t0 = Clock::now();
    EXPECT_FALSE(fetch_indexer_entries(ctx, "r1", std::nullopt, kProbeCallerLimit));
    auto took = Clock::now() - t0;
    EXPECT_LT(took, 500ms);
    EXPECT_FALSE(should_skip_indexer_probe(ctx, indexer_address()));
  }
  EXPECT_GE(fake.calls.load(), 1) << "the indexer was reached and kept its stream open";
}

TEST(IndexerMerge, AddsUnlistedPathsOnce) {
  testing::TempDir repo;
  testing::write(repo.path / "new.txt", "0123456789");
  std::vector<v1::FileChange> changes(1);
  changes[0].mutable_path()->set_raw("listed.txt");
  changes[0].mutable_path()->set_display_hint("listed.txt");
  merge_snapshot_entries(repo.path.string(), changes,
                         {{"listed.txt", SnapshotKind::Created},
                          {"new.txt", SnapshotKind::Created},
                          {"new.txt", SnapshotKind::Removed},
                          {"gone.txt", SnapshotKind::Removed},
                          {"vanished.txt", SnapshotKind::Modified},
                          {"x", snapshot_kind_from_proto(9)}});
  ASSERT_EQ(changes.size(), 5u);
  EXPECT_EQ(changes[1].path().raw(), "new.txt");
  EXPECT_EQ(changes[1].change(), 1);
  EXPECT_EQ(changes[1].size(), 10u);
  EXPECT_FALSE(changes[1].tracked());
  EXPECT_EQ(changes[2].change(), 3);
  EXPECT_EQ(changes[2].size(), 0u);
  EXPECT_TRUE(changes[2].tracked());
  EXPECT_EQ(changes[3].size(), 1u) << "metadata that cannot be read gives size 1";
  EXPECT_EQ(changes[4].change(), 2) << "unknown kinds read as Other";
}

// A repository where "clean.txt" is unchanged, "edited.txt" modified, "gone.txt" deleted,
// "fresh.txt" untracked and "build/out.o" ignored.
struct HintRepo {
  testing::TempDir dir;
  HintRepo() {
    testing::init_repo(dir.path);
    testing::write(dir.path / ".gitignore", "build/\n");
    for (const char* f : {"clean.txt", "edited.txt", "gone.txt"}) testing::commit_file(dir.path, f, "1\n");
    testing::write(dir.path / "edited.txt", "2\n");
    std::filesystem::remove(dir.path / "gone.txt");
    testing::write(dir.path / "fresh.txt", "new\n");
    testing::write(dir.path / "build" / "out.o", "obj\n");
  }
};

TEST(IndexerHints, OnlyPathsGitStillSeesChangedAreKept) {
  HintRepo r;
  std::vector<SnapshotEntry> entries = {
      {"clean.txt", SnapshotKind::Modified},   // changed and changed back, or an old batch
      {"edited.txt", SnapshotKind::Modified},  // kept
      {"gone.txt", SnapshotKind::Removed},     // kept
      {"fresh.txt", SnapshotKind::Created},    // kept
      {"build/out.o", SnapshotKind::Created},  // ignored
      {"never.txt", SnapshotKind::Created},    // not there at all
      {"never.txt", SnapshotKind::Removed},
      {"[a]*.txt", SnapshotKind::Modified},  // read literally, never as a pattern
  };
  drop_settled_indexer_entries(r.dir.path.string(), entries);
  std::vector<std::string> kept;
  for (const auto& e : entries) kept.push_back(e.path);
  EXPECT_EQ(kept, (std::vector<std::string>{"edited.txt", "gone.txt", "fresh.txt"}));

  std::vector<SnapshotEntry> elsewhere = {{"edited.txt", SnapshotKind::Modified}};
  drop_settled_indexer_entries((r.dir.path / "no-repository").string(), elsewhere);
  EXPECT_TRUE(elsewhere.empty()) << "a repository that cannot be asked keeps no hint";
}

// Hints from an indexer batch older than the computation never add a change git does not see.
TEST(IndexerHints, AFreshSnapshotTakesNoSettledHint) {
  HintRepo r;
  ServiceContext ctx;
  testing::TempDir run;
  init_context(ctx, run.path);
  GitSnapshot fresh;
  fresh.head_ref = "refs/heads/main";
  fresh.changes.resize(1);
  fresh.changes[0].mutable_path()->set_raw("edited.txt");
  std::promise<std::optional<std::vector<SnapshotEntry>>> answered;
  answered.set_value(std::vector<SnapshotEntry>{{"clean.txt", SnapshotKind::Modified},
                                                {"edited.txt", SnapshotKind::Modified},
                                                {"build/out.o", SnapshotKind::Created},
                                                {"ghost.txt", SnapshotKind::Created},
                                                {"gone.txt", SnapshotKind::Removed}});
  auto snap = finalize_status_snapshot(ctx, "id", r.dir.path.string(), "probe", std::move(fresh),
                                       PendingIndexerProbe{answered.get_future()});
  ASSERT_EQ(snap->changes.size(), 2u);
  EXPECT_EQ(snap->changes[0].path().raw(), "edited.txt");
  EXPECT_EQ(snap->changes[1].path().raw(), "gone.txt") << "a change git sees that its listing missed is kept";
  EXPECT_EQ(snap->changes[1].change(), 3);
  EXPECT_NE(snap->fingerprint, "probe");

  // No probe started (cooldown): the snapshot is git's listing alone.
  GitSnapshot plain;
  plain.changes.resize(1);
  plain.changes[0].mutable_path()->set_raw("edited.txt");
  auto alone = finalize_status_snapshot(ctx, "id", r.dir.path.string(), "probe", std::move(plain), {});
  EXPECT_EQ(alone->changes.size(), 1u);
  EXPECT_EQ(alone->fingerprint, "probe");
}

TEST(IndexerStampPath, PerRepositoryFileInTheRunDirectory) {
  ServiceContext ctx;
  init_context(ctx, "/run");
  EXPECT_EQ(indexer_snapshot_path(ctx, "abc"), std::filesystem::path("/run/indexer/abc.json"));
  EXPECT_FALSE(indexer_snapshot_path(ctx, "../x"));
}

}  // namespace
}  // namespace ostrel::git_core::status
