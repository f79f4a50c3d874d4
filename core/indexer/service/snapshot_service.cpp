/*
 * Cuts snapshots into messages and streams them to a subscriber. GetSnapshot first lets a path
 * hint switch the repository, then takes the latest snapshot together with a receiver, sends the
 * one and forwards batches from the other. The stream ends when the active repository changes, a
 * write fails, the client cancels, the subscriber lags or stop is called.
 */
#include "service/snapshot_service.h"

#include <spdlog/spdlog.h>

#include <algorithm>

namespace ostrel::indexer::service {

namespace v1 = gitclient::v1;

std::vector<v1::IndexerSnapshotResponse> snapshot_items(const state::SnapshotPersisted& s) {
  std::vector<v1::IndexerSnapshotResponse> items;
  const std::size_t n = s.entries.size();
  // With 2500 entries the offsets are 0, 1000 and 2000 and the messages hold 1000, 1000 and 500.
  // An empty snapshot still yields one message, with just the id and the time.
  for (std::size_t offset = 0; offset < n || (n == 0 && items.empty()); offset += kChunkSize) {
    v1::IndexerSnapshotResponse item;
    auto* snap = item.mutable_snapshot();
    snap->set_repo_id(s.repo_id);
    snap->set_generated_at(s.generated_at);
    for (std::size_t i = offset; i < std::min(n, offset + kChunkSize); ++i) {
      auto* c = snap->add_changes();
      c->set_path(s.entries[i].path);
      // kCreate goes out as 1 and kOther as 6, so reordering SnapshotKind would change what
      // clients read.
      c->set_kind(static_cast<v1::SnapshotChangeKind>(static_cast<int>(s.entries[i].kind) + 1));
    }
    items.push_back(std::move(item));
    if (n == 0) break;
  }
  return items;
}

grpc::Status IndexerApi::GetSnapshot(grpc::ServerContext* context, const v1::IndexerSnapshotRequest* request,
                                     grpc::ServerWriter<v1::IndexerSnapshotResponse>* writer) {
  const std::string& repo_id = request->repo_id();
  if (!request->path_hint().empty()) {
    // A failed switch leaves the former repository active; the id check below then decides the
    // answer.
    if (auto r = state_.switch_repo(repo_id, request->path_hint()); !r) {
      spdlog::warn("Failed to switch repo: {}", r.error().message);
    }
  }
  auto [latest, receiver] = state_.latest_and_subscribe();
  if (!latest) return grpc::Status(grpc::StatusCode::NOT_FOUND, "no snapshot available yet");
  if (latest->repo_id != repo_id) {
    return grpc::Status(grpc::StatusCode::NOT_FOUND, "repository not tracked by this indexer");
  }
  auto send = [&](const state::SnapshotPersisted& s) {
    for (const auto& item : snapshot_items(s)) {
      if (!writer->Write(item)) return false;
    }
    return true;
  };
  if (!send(*latest)) return grpc::Status::OK;
  state::SnapshotPersisted next;
  while (!stopping_ && !context->IsCancelled()) {
    // The short wait lets an idle stream notice stop or a cancelled call within about 200 ms.
    switch (receiver->receive_for(std::chrono::milliseconds(200), &next)) {
      case state::Updates::Status::kTimeout: continue;
      case state::Updates::Status::kLagged:
        // Batches were lost: the call ends so the subscriber knows its record of changes has a gap.
        spdlog::warn("Indexer subscriber lagged, might miss events");
        return grpc::Status(grpc::StatusCode::ABORTED, "subscriber lagged behind the change batches");
      case state::Updates::Status::kClosed: return grpc::Status::OK;
      case state::Updates::Status::kValue:
        if (next.repo_id != repo_id) return grpc::Status::OK;
        if (!send(next)) return grpc::Status::OK;
        break;
    }
  }
  return grpc::Status::OK;
}

}  // namespace ostrel::indexer::service
