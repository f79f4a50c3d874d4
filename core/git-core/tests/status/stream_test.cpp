// The status stream following the indexer: with its timer set so far apart that only the
// indexer's batches can wake it, an update for a change still comes, and a batch of many paths
// (every time stamp moved) saves refreshed stat data into the index, never over a lock git holds.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <ctime>
#include <fstream>
#include <mutex>
#include <thread>

#include "service/context.h"
#include "ostrel/common/rpc/channels.h"
#include "ostrel/common/rpc/servers.h"
#include "status/stream.h"
#include "tests/support/fixture.h"

namespace ostrel::git_core::status {
namespace {

using namespace testing;
namespace v1 = gitclient::v1;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

// An indexer whose batches the test publishes: each call gets an empty listing, then every batch
// published after it began, until the caller goes.
class ScriptedIndexer final : public v1::IndexerService::Service {
 public:
  explicit ScriptedIndexer(std::string repo_id) : repo_id_(std::move(repo_id)) {}

  void publish(const std::vector<std::string>& paths) {
    std::lock_guard lock(mu_);
    for (std::size_t i = 0; i < paths.size(); i += 1000) {  // in messages of 1000 as the indexer sends
      v1::IndexerSnapshotResponse r;
      r.mutable_snapshot()->set_repo_id(repo_id_);
      for (std::size_t j = i; j < std::min(paths.size(), i + 1000); ++j) {
        auto* c = r.mutable_snapshot()->add_changes();
        c->set_path(paths[j]);
        c->set_kind(v1::SNAPSHOT_CHANGE_KIND_MODIFIED);
      }
      batches_.push_back(std::move(r));
    }
    cv_.notify_all();
  }

  grpc::Status GetSnapshot(grpc::ServerContext* rpc_ctx, const v1::IndexerSnapshotRequest*,
                           grpc::ServerWriter<v1::IndexerSnapshotResponse>* writer) override {
    std::unique_lock lock(mu_);
    std::size_t next = batches_.size();
    v1::IndexerSnapshotResponse listing;
    listing.mutable_snapshot()->set_repo_id(repo_id_);
    if (!writer->Write(listing)) return grpc::Status::OK;
    while (!rpc_ctx->IsCancelled()) {
      if (!cv_.wait_for(lock, 20ms, [&] { return batches_.size() > next; })) continue;
      if (!writer->Write(batches_[next++])) break;
    }
    return grpc::Status::OK;
  }

 private:
  std::string repo_id_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<v1::IndexerSnapshotResponse> batches_;
};

struct StreamUpdates {
  std::mutex mu;
  std::condition_variable cv;
  std::vector<v1::StatusUpdate> seen;

  // Waits (a minute at most) for an update from `from` on that lists `path`.
  bool wait_listing(std::size_t from, const std::string& path) {
    std::unique_lock lock(mu);
    auto until = SteadyClock::now() + 60s;
    for (std::size_t i = from;; ++i) {
      if (!cv.wait_until(lock, until, [&] { return seen.size() > i; })) return false;
      for (const auto& c : seen[i].changes()) {
        if (c.path().raw() == path) return true;
      }
    }
  }
  std::size_t count() {
    std::lock_guard lock(mu);
    return seen.size();
  }
};

int64_t index_mtime_ns(const fs::path& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 ? int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec : 0;
}

struct StreamFollowingTheIndexer : ::testing::Test {
  TempDir run_dir, dir;
  ServiceContext ctx;
  ScriptedIndexer indexer{"id"};
  std::unique_ptr<grpc::Server> server;
  std::vector<std::string> files;
  StreamUpdates updates;
  std::jthread stream;

  void SetUp() override {
    ::setenv("OSTREL_SERVICE_TOKEN", "stream-test-token", 1);
    init_context(ctx, run_dir.path);
    init_repo(dir.path);
    for (int i = 0; i < 1200; ++i) {
      files.push_back("d" + std::to_string(i % 12) + "/f" + std::to_string(i) + ".txt");
      write(dir.path / files.back(), std::to_string(i) + "\n");
    }
    git(dir.path, {"add", "."});
    git(dir.path, {"commit", "-qm", "files"});
    int port = 0;
    server = start_backend_server("127.0.0.1:0", {&indexer}, &port);
    ::setenv("OSTREL_INDEXER_ADDR", ("http://127.0.0.1:" + std::to_string(port)).c_str(), 1);
  }
  void TearDown() override {
    stream.request_stop();
    if (stream.joinable()) stream.join();
    if (server) server->Shutdown(std::chrono::system_clock::now() + 2s);
    ::unsetenv("OSTREL_INDEXER_ADDR");
  }
  void start_stream() {
    StreamTiming timing;
    // Past the first tick only the indexer's batches can wake the stream.
    timing.period = timing.dirty_recheck = timing.clean_recheck = timing.followed_recheck = std::chrono::hours(1);
    stream = std::jthread([this, timing](std::stop_token stop) {
      StreamIo io{[stop] { return stop.stop_requested(); },
                  [this](const v1::StatusUpdate& u) {
                    std::lock_guard lock(updates.mu);
                    updates.seen.push_back(u);
                    updates.cv.notify_all();
                    return true;
                  }};
      EXPECT_TRUE(run_status_stream(ctx, "id", dir.path.string(), io, timing).ok());
    });
  }
  // The paths whose index stat data no longer matches the file (without refreshing anything).
  std::string stale_entries() {
    auto r = run({"env", "GIT_OPTIONAL_LOCKS=0", "git", "diff-files", "--name-only"}, dir.path);
    return r.out;
  }
  // Moves every file's time stamp to a time of its own, in the past: a stamp at or after the
  // index's own would make git call the entry racily clean and compare contents instead, so the
  // entries would not read as stale on a fast machine.
  void touch_all() {
    ++touches;
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = ::time(nullptr) - 1000 * touches;
    times[0].tv_nsec = times[1].tv_nsec = 0;
    for (const auto& f : files) ::utimensat(AT_FDCWD, (dir.path / f).c_str(), times, 0);
  }
  int touches = 0;
};

TEST_F(StreamFollowingTheIndexer, BatchesWakeTheStreamAndManyPathsRefreshTheIndexOnce) {
  start_stream();
  {
    std::unique_lock lock(updates.mu);
    ASSERT_TRUE(updates.cv.wait_for(lock, 60s, [&] { return !updates.seen.empty(); }));
  }
  // A batch published before the feed went live is not lost either: going live is itself a
  // reason to look.
  write(dir.path / "new.txt", "n\n");
  std::size_t from = updates.count();
  indexer.publish({"new.txt"});
  ASSERT_TRUE(updates.wait_listing(from, "new.txt"));

  // Every time stamp moved: one batch of all paths. The index is refreshed before the listing.
  int64_t index_before = index_mtime_ns(dir.path / ".git/index");
  touch_all();
  ASSERT_NE(stale_entries(), "");
  write(dir.path / "second.txt", "s\n");
  from = updates.count();
  auto paths = files;
  paths.push_back("second.txt");
  indexer.publish(paths);
  ASSERT_TRUE(updates.wait_listing(from, "second.txt"));
  EXPECT_NE(index_mtime_ns(dir.path / ".git/index"), index_before);
  EXPECT_EQ(stale_entries(), "");

  // Another program's git holds the index lock: nothing is written and the lock stays its own.
  write(dir.path / ".git/index.lock", "held");
  index_before = index_mtime_ns(dir.path / ".git/index");
  touch_all();
  write(dir.path / "third.txt", "t\n");
  from = updates.count();
  paths.push_back("third.txt");
  indexer.publish(paths);
  ASSERT_TRUE(updates.wait_listing(from, "third.txt"));
  EXPECT_EQ(index_mtime_ns(dir.path / ".git/index"), index_before);
  std::ifstream lock(dir.path / ".git/index.lock");
  std::string held((std::istreambuf_iterator<char>(lock)), std::istreambuf_iterator<char>());
  EXPECT_EQ(held, "held");
  EXPECT_NE(stale_entries(), "");
  fs::remove(dir.path / ".git/index.lock");
}

}  // namespace
}  // namespace ostrel::git_core::status
