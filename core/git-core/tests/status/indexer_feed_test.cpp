// Two status streams on two repositories share the one indexer: the second takes it over, and the
// first then asks without naming its folder instead of taking it back, so the indexer does not
// list both trees again and again. The paths a feed names as changed are only ever the whole
// truth: a listing, a pile past the limit or a call that ended make them unknown.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "ostrel/common/rpc/servers.h"
#include "status/indexer_feed.h"
#include "ostrel/common/testing/backend_server.h"

namespace ostrel::git_core::status {
namespace {

namespace v1 = gitclient::v1;
using namespace std::chrono_literals;

// Follows one repository at a time, as the indexer does: a request that names a folder switches
// it there and ends the calls of the repository it followed; one that names none is refused when
// it follows another repository.
class SwitchingIndexer final : public v1::IndexerService::Service {
 public:
  grpc::Status GetSnapshot(grpc::ServerContext* rpc_ctx, const v1::IndexerSnapshotRequest* req,
                           grpc::ServerWriter<v1::IndexerSnapshotResponse>* writer) override {
    std::unique_lock lock(mu_);
    ++requests_[req->repo_id()];
    if (!req->path_hint().empty() && followed_ != req->repo_id()) {
      followed_ = req->repo_id();
      ++switches_;
    }
    cv_.notify_all();
    if (!followed_) return {grpc::StatusCode::NOT_FOUND, "no snapshot available yet"};
    if (*followed_ != req->repo_id()) return {grpc::StatusCode::NOT_FOUND, "repository not tracked by this indexer"};
    v1::IndexerSnapshotResponse listing;
    listing.mutable_snapshot()->set_repo_id(req->repo_id());
    lock.unlock();
    if (!writer->Write(listing)) return grpc::Status::OK;
    lock.lock();
    cv_.wait(lock, [&] { return rpc_ctx->IsCancelled() || followed_ != req->repo_id() || stopping_; });
    return grpc::Status::OK;
  }

  // Waits (a minute at most) until `done` holds under the lock.
  template <class F>
  bool wait(F done) {
    std::unique_lock lock(mu_);
    return cv_.wait_for(lock, 60s, [&] { return done(); });
  }
  int switches() {
    std::lock_guard lock(mu_);
    return switches_;
  }
  int requests(const std::string& id) {
    std::lock_guard lock(mu_);
    return requests_[id];
  }
  void stop() {
    std::lock_guard lock(mu_);
    stopping_ = true;
    cv_.notify_all();
  }

  std::mutex mu_;
  std::condition_variable cv_;
  std::optional<std::string> followed_;
  std::map<std::string, int> requests_;
  int switches_ = 0;
  bool stopping_ = false;
};

TEST(IndexerFeed, ASecondRepositoryTakesTheIndexerOverWithoutATugOfWar) {
  ::setenv("OSTREL_SERVICE_TOKEN", "feed-test-token", 1);
  SwitchingIndexer indexer;
  int port = 0;
  auto server = ostrel::testing::serve_backend("127.0.0.1:0", {&indexer}, &port);
  const std::string address = "http://127.0.0.1:" + std::to_string(port);
  {
    IndexerFeed first(address, "one", "/repos/one");
    ASSERT_TRUE(indexer.wait([&] { return indexer.followed_ == "one"; }));
    IndexerFeed second(address, "two", "/repos/two");
    ASSERT_TRUE(indexer.wait([&] { return indexer.followed_ == "two"; }));
    // The first feed's call ended with the switch; let it retry twice.
    const int before = indexer.requests("one");
    ASSERT_TRUE(indexer.wait([&] { return indexer.requests_["one"] >= before + 2; }));
    EXPECT_EQ(indexer.switches(), 2);
    EXPECT_EQ(indexer.followed_, "two");
    EXPECT_TRUE(second.state().live);
    EXPECT_FALSE(first.state().live);
    indexer.stop();
  }
  server->Shutdown(std::chrono::system_clock::now() + 2s);
}

// Sends an empty listing, then each batch handed to it, until told to end the call.
class BatchIndexer final : public v1::IndexerService::Service {
 public:
  grpc::Status GetSnapshot(grpc::ServerContext* rpc_ctx, const v1::IndexerSnapshotRequest*,
                           grpc::ServerWriter<v1::IndexerSnapshotResponse>* writer) override {
    v1::IndexerSnapshotResponse listing;
    listing.mutable_snapshot()->set_repo_id("id");
    if (!writer->Write(listing)) return grpc::Status::OK;
    std::unique_lock lock(mu_);
    ended_ = false;
    while (!rpc_ctx->IsCancelled() && !ended_ && !stopping_) {
      if (!cv_.wait_for(lock, 20ms, [&] { return !batches_.empty() || ended_ || stopping_; })) continue;
      while (!batches_.empty()) {
        auto b = std::move(batches_.front());
        batches_.erase(batches_.begin());
        lock.unlock();
        writer->Write(b);
        lock.lock();
      }
    }
    return grpc::Status::OK;
  }
  void publish(const std::vector<std::string>& paths) {
    v1::IndexerSnapshotResponse r;
    r.mutable_snapshot()->set_repo_id("id");
    for (const auto& p : paths) r.mutable_snapshot()->add_changes()->set_path(p);
    std::lock_guard lock(mu_);
    batches_.push_back(std::move(r));
    cv_.notify_all();
  }
  void end_call() {
    std::lock_guard lock(mu_);
    ended_ = true;
    cv_.notify_all();
  }
  void stop() {
    std::lock_guard lock(mu_);
    stopping_ = true;
    cv_.notify_all();
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<v1::IndexerSnapshotResponse> batches_;
  bool ended_ = false, stopping_ = false;
};

TEST(IndexerFeed, NamesChangedPathsOnlyWhileItKnowsThemAll) {
  ::setenv("OSTREL_SERVICE_TOKEN", "feed-test-token", 1);
  BatchIndexer indexer;
  int port = 0;
  auto server = ostrel::testing::serve_backend("127.0.0.1:0", {&indexer}, &port);
  {
    IndexerFeed feed("http://127.0.0.1:" + std::to_string(port), "id", "/repos/id");
    auto wait_past = [&](uint64_t seen) {
      return feed.wait_for_change(seen, std::chrono::steady_clock::now() + 60s).generation != seen;
    };
    ASSERT_TRUE(wait_past(0));
    ASSERT_TRUE(feed.state().live);
    EXPECT_EQ(feed.take_changed(100), std::nullopt);  // a listing names what exists, not what changed

    auto seen = feed.state().generation;
    indexer.publish({"b.txt", ".git/index", "a/x.txt", ".git/HEAD"});
    ASSERT_TRUE(wait_past(seen));
    EXPECT_EQ(feed.take_changed(100), (std::vector<std::string>{"a/x.txt", "b.txt"}));
    EXPECT_EQ(feed.take_changed(100), std::vector<std::string>{});

    seen = feed.state().generation;
    indexer.publish({"1", "2", "3"});
    ASSERT_TRUE(wait_past(seen));
    EXPECT_EQ(feed.take_changed(2), std::nullopt);  // more than the caller can use
    EXPECT_EQ(feed.take_changed(2), std::vector<std::string>{});

    // The call ends: what changed until the next one is unknown, even once it is live again.
    seen = feed.state().generation;
    indexer.end_call();
    ASSERT_TRUE(wait_past(seen));
    EXPECT_EQ(feed.take_changed(100), std::nullopt);
    while (!feed.state().live) ASSERT_TRUE(wait_past(feed.state().generation));
    seen = feed.state().generation;
    indexer.publish({"c.txt"});
    ASSERT_TRUE(wait_past(seen));
    EXPECT_EQ(feed.take_changed(100), std::nullopt);
    indexer.stop();
  }
  server->Shutdown(std::chrono::system_clock::now() + 2s);
}

}  // namespace
}  // namespace ostrel::git_core::status
