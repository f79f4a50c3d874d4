// Snapshot caching: reuse of a cached snapshot and of unchanged paths must give exactly what a
// computation from scratch gives, and concurrent requests share one result.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "context/context.h"
#include "base/libgit2.h"
#include "status/invalidate.h"
#include "status/engine.h"
#include "status/snapshot.h"
#include "status/store.h"
#include "ostrel/common/testing/test_time.h"
#include "tests/support/fixture.h"

namespace ostrel::git_core::status {
namespace {

using namespace testing;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct SnapshotTest : ::testing::Test {
  TempDir run, dir;
  ostrel::testing::TestTime now;  // the clock of a test that sets it on ctx
  ServiceContext ctx;
  void SetUp() override {
    ::setenv("OSTREL_INDEXER_ADDR", "http://127.0.0.1:1", 1);
    ::setenv("OSTREL_SERVICE_TOKEN", "snapshot-test-token", 1);
    init_context(ctx, run.path);
    init_repo(dir.path);
    for (const char* f : {"a.txt", "b.txt", "c.txt", "d.txt"}) commit_file(dir.path, f, "1\n2\n");
  }
  std::vector<std::string> serialized(const std::vector<gitclient::v1::FileChange>& changes) {
    std::vector<std::string> out;
    for (const auto& c : changes) out.push_back(c.SerializeAsString());
    return out;
  }
  // What a process with empty caches computes for the same tree.
  std::vector<std::string> from_scratch() {
    ServiceContext fresh;
    TempDir r;
    init_context(fresh, r.path);
    auto repo = open_repository(dir.path);
    auto changes = collect_status_changes(fresh, repo->get());
    EXPECT_TRUE(changes.ok());
    return serialized(*changes);
  }
  std::shared_ptr<const Snapshot> snapshot() {
    SnapshotOrClean out;
    auto st = collect_status_snapshot_or_clean(ctx, "id", dir.path.string(), &out);
    EXPECT_TRUE(st.ok()) << st.error().message;
    return out.snapshot;
  }
};

TEST_F(SnapshotTest, ReusedPathsAgreeWithAFullComputation) {
  ctx.clock = &now;
  write(dir.path / "a.txt", "1\n2\n3\n");
  write(dir.path / "c.txt", "1\n");
  git(dir.path, {"add", "c.txt"});
  write(dir.path / "c.txt", "0\n1\n");
  write(dir.path / "new.txt", "n\n");
  auto first = snapshot();
  ASSERT_TRUE(first);
  EXPECT_EQ(serialized(first->changes), from_scratch());

  // One path changes, one appears, one goes back to clean: the rest is copied from the cache.
  now.advance(kFreshFor + 1ms);
  write(dir.path / "a.txt", "1\n2\n3\n4\n5\n");
  write(dir.path / "b.txt", "x\n");
  fs::remove(dir.path / "new.txt");
  auto second = snapshot();
  ASSERT_TRUE(second);
  EXPECT_NE(second->probe_fingerprint, first->probe_fingerprint);
  EXPECT_EQ(serialized(second->changes), from_scratch());

  // Nothing changed: the cached snapshot itself answers, with a refreshed cache time.
  now.advance(kFreshFor + 1ms);
  const auto asked = now.steady_now();
  auto third = snapshot();
  EXPECT_EQ(third.get(), second.get());
  EXPECT_EQ(status_caches(ctx).snapshots.get("id")->cached_at, asked);
}

// One path with two entries: after `git rm --cached` git lists a staged deletion and an untracked
// file of the same name. A later change elsewhere reuses the cached records of that path, both of
// them, in the stream's update and in every snapshot after it.
TEST_F(SnapshotTest, APathWithTwoEntriesKeepsBothWhenAnotherFileChanges) {
  git(dir.path, {"rm", "-q", "--cached", "b.txt"});
  auto first = snapshot();
  ASSERT_TRUE(first);
  EXPECT_EQ(serialized(first->changes), from_scratch());
  EXPECT_EQ(first->changes.size(), 2u);
  for (const char* next : {"1\n", "1\n2\n3\n", "x\n"}) {
    write(dir.path / "a.txt", next);
    StreamTick tick;
    ASSERT_TRUE(collect_status_stream_tick(ctx, dir.path.string(), "id", std::nullopt, &tick).ok());
    ASSERT_EQ(tick.kind, StreamTick::Kind::Computed);
    auto streamed = finalize_status_snapshot(ctx, "id", dir.path.string(), tick.probe_fingerprint,
                                             std::move(tick.fresh), std::move(tick.hints));
    EXPECT_EQ(serialized(streamed->changes), from_scratch()) << "after a.txt became " << next;
    EXPECT_EQ(streamed->changes.size(), 3u);
  }
}

// The stream saw the repository clean moments after a dirty snapshot was cached: a snapshot asked
// for inside the freshness window answers clean, not the changes from before.
TEST_F(SnapshotTest, AStreamTickThatFindsTheTreeCleanOutdatesTheCachedSnapshot) {
  write(dir.path / "a.txt", "changed\n");
  write(dir.path / "new.txt", "n\n");
  ASSERT_TRUE(snapshot());
  git(dir.path, {"checkout", "-q", "--", "a.txt"});
  fs::remove(dir.path / "new.txt");
  StreamTick tick;
  ASSERT_TRUE(collect_status_stream_tick(ctx, dir.path.string(), "id", std::nullopt, &tick).ok());
  ASSERT_EQ(tick.kind, StreamTick::Kind::Clean);
  SnapshotOrClean out;
  ASSERT_TRUE(collect_status_snapshot_or_clean(ctx, "id", dir.path.string(), &out).ok());
  EXPECT_FALSE(out.snapshot);
  ASSERT_TRUE(out.clean);
  Summary s;
  ASSERT_TRUE(collect_status_summary_cached(ctx, "id", dir.path.string(), &s).ok());
  EXPECT_FALSE(s.dirty);
}

TEST_F(SnapshotTest, ConcurrentRequestsShareOneResult) {
  write(dir.path / "a.txt", "changed\n");
  std::vector<std::shared_ptr<const Snapshot>> results(4);
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) threads.emplace_back([&, i] { results[i] = snapshot(); });
  for (auto& t : threads) t.join();
  for (const auto& r : results) EXPECT_EQ(r.get(), results[0].get());
}

TEST_F(SnapshotTest, CleanResultsAndInvalidation) {
  SnapshotOrClean out;
  ASSERT_TRUE(collect_status_snapshot_or_clean(ctx, "id", dir.path.string(), &out).ok());
  ASSERT_TRUE(out.clean);
  EXPECT_EQ(out.clean->head_ref, "refs/heads/main");
  EXPECT_FALSE(out.snapshot);
  write(dir.path / "a.txt", "changed\n");
  // Still inside the freshness window: the clean answer stands until invalidated.
  invalidate_status(ctx, "id");
  auto dirty = snapshot();
  ASSERT_TRUE(dirty);
  EXPECT_EQ(dirty->changes.size(), 1u);
  EXPECT_EQ(dirty->fingerprint, dirty->probe_fingerprint) << "no indexer hints were merged";
  Summary s;
  ASSERT_TRUE(collect_status_summary_cached(ctx, "id", dir.path.string(), &s).ok());
  EXPECT_EQ(s.change_count, 1u);
  EXPECT_TRUE(s.dirty);
}

}  // namespace
}  // namespace ostrel::git_core::status
