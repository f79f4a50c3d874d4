// IndexerService: GetSnapshot streams the active repository's latest snapshot and then every
// batch published while the stream stays open, switching the repository when a hint asks.
#pragma once

#include <grpcpp/grpcpp.h>

#include <atomic>

#include "ostrel/proto/gitclient.h"
#include "state/indexer_state.h"

namespace ostrel::indexer::service {

inline constexpr std::size_t kChunkSize = 1000;

// The stream items of one snapshot: max(1, ceil(n / 1000)) messages of consecutive entries.
std::vector<gitclient::v1::IndexerSnapshotResponse> snapshot_items(const state::SnapshotPersisted& snapshot);

class IndexerApi final : public gitclient::v1::IndexerService::Service {
 public:
  explicit IndexerApi(state::SharedState& state) : state_(state) {}

  grpc::Status GetSnapshot(grpc::ServerContext* context, const gitclient::v1::IndexerSnapshotRequest* request,
                           grpc::ServerWriter<gitclient::v1::IndexerSnapshotResponse>* writer) override;

  // Ends every open stream (at shutdown).
  void stop() { stopping_ = true; }

 private:
  state::SharedState& state_;
  std::atomic<bool> stopping_{false};
};

}  // namespace ostrel::indexer::service
