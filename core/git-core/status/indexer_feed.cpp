#include "status/indexer_feed.h"

#include <grpcpp/grpcpp.h>
#include <spdlog/spdlog.h>

#include <algorithm>

#include "ostrel/common/rpc/channels.h"
#include "ostrel/proto/gitclient.h"

namespace ostrel::git_core::status {

namespace {

// The indexer sends a listing in messages of at most this many paths; a shorter one ends it.
constexpr int kIndexerChunk = 1000;
// Named paths kept between two takes at most.
constexpr std::size_t kMaxChanged = 4096;

}  // namespace

IndexerFeed::IndexerFeed(std::string address, std::string repo_id, std::string repo_path)
    : address_(std::move(address)), repo_id_(std::move(repo_id)), repo_path_(std::move(repo_path)) {
  thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
}

IndexerFeed::~IndexerFeed() {
  thread_.request_stop();
  {
    std::lock_guard lock(mu_);
    if (call_) call_->TryCancel();
  }
  thread_.join();
}

std::optional<std::vector<std::string>> IndexerFeed::take_changed(std::size_t limit) {
  std::lock_guard lock(mu_);
  std::optional<std::vector<std::string>> out;
  if (named_known_ && named_.size() <= limit) out.emplace(named_.begin(), named_.end());
  named_.clear();
  // From here on, changes are named only while the indexer sends its batches.
  named_known_ = state_.live;
  return out;
}

IndexerFeed::State IndexerFeed::state() const {
  std::lock_guard lock(mu_);
  return state_;
}

IndexerFeed::State IndexerFeed::wait_for_change(uint64_t seen, std::chrono::steady_clock::time_point deadline) const {
  std::unique_lock lock(mu_);
  changed_.wait_until(lock, deadline, [&] { return state_.generation != seen; });
  return state_;
}

void IndexerFeed::run(std::stop_token stop) {
  while (!stop.stop_requested()) {
    follow_once(stop);
    std::unique_lock lock(mu_);
    named_known_ = false;
    named_.clear();
    if (state_.live) {
      // Changes may have gone unreported since the call ended: the stream looks again.
      state_.live = false;
      ++state_.generation;
      changed_.notify_all();
    }
    changed_.wait_for(lock, stop, kFeedRetry, [] { return false; });
  }
}

void IndexerFeed::follow_once(std::stop_token stop) {
  IndexerServiceClient client(make_backend_channel(address_));
  grpc::ClientContext rpc_ctx;
  {
    std::lock_guard lock(mu_);
    if (stop.stop_requested()) return;
    call_ = &rpc_ctx;
  }
  gitclient::v1::IndexerSnapshotRequest req;
  req.set_repo_id(repo_id_);
  // Naming the folder makes the indexer follow this repository. Once another stream's repository
  // has taken it over, this feed asks without the name: two streams claiming in turn would make
  // the indexer list both trees again and again. The feed claims again when the indexer follows
  // nothing (a fresh start).
  if (claim_) req.set_path_hint(repo_path_);
  auto reader = client.stub().GetSnapshot(&rpc_ctx, req);
  gitclient::v1::IndexerSnapshotResponse msg;
  bool listing = true;  // the first messages carry the indexer's latest snapshot, not new changes
  while (reader->Read(&msg)) {
    if (!msg.has_snapshot() || msg.snapshot().repo_id() != repo_id_) continue;
    const auto& changes = msg.snapshot().changes();
    // HEAD and the index have stamps of their own that the stream polls (and the stream's own
    // index refresh must not bring it back for a second look).
    bool news = listing || std::any_of(changes.begin(), changes.end(), [](const auto& c) {
                  return c.path() != ".git/index" && c.path() != ".git/HEAD";
                });
    std::lock_guard lock(mu_);
    if (listing) {
      // A listing names what exists, not what changed.
      named_known_ = false;
      named_.clear();
    } else if (named_known_) {
      for (const auto& c : changes) {
        if (c.path() != ".git/index" && c.path() != ".git/HEAD") named_.insert(c.path());
      }
      // Bounded: past this many a whole listing is due anyway.
      if (named_.size() > kMaxChanged) {
        named_known_ = false;
        named_.clear();
      }
    }
    if (!listing) state_.paths += static_cast<uint64_t>(changes.size());
    if (listing && changes.size() < kIndexerChunk) listing = false;
    if (news || !state_.live) {
      state_.live = true;
      ++state_.generation;
      changed_.notify_all();
    }
  }
  grpc::Status st = reader->Finish();
  if (st.ok()) {
    claim_ = false;  // the indexer went over to another repository
  } else if (st.error_code() == grpc::StatusCode::NOT_FOUND) {
    claim_ = st.error_message() != "repository not tracked by this indexer";
  } else if (st.error_code() == grpc::StatusCode::UNAVAILABLE) {
    claim_ = true;  // a restarted indexer follows nothing yet
  }
  if (!st.ok() && st.error_code() != grpc::StatusCode::CANCELLED) {
    spdlog::debug("indexer feed of {} ended: {}", repo_id_, st.error_message());
  }
  std::lock_guard lock(mu_);
  call_ = nullptr;
}

}  // namespace ostrel::git_core::status
