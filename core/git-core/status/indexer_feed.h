// The indexer's change batches of one repository, followed for the life of a status stream. While
// the feed is live the indexer reports every change of the working tree (inotify), so the stream
// re-checks the repository only when a batch came or HEAD or the index moved: an unchanged tree
// costs nothing. When the indexer is not there the feed is not live and the stream re-checks on
// its timer instead; the feed tries again every 2 s.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace grpc {
class ClientContext;
}

namespace ostrel::git_core::status {

inline constexpr std::chrono::seconds kFeedRetry{2};

class IndexerFeed {
 public:
  struct State {
    uint64_t generation = 0;  // grows with every batch, and when the feed goes live or stops
    bool live = false;        // the indexer follows this repository and sends its batches
    uint64_t paths = 0;       // changed paths of every batch so far (the first listing not counted)
  };

  // Subscribes on a thread of its own to the indexer at `address`, naming the repository's folder
  // so that the indexer follows it.
  IndexerFeed(std::string address, std::string repo_id, std::string repo_path);
  ~IndexerFeed();  // ends the call and joins the thread
  IndexerFeed(const IndexerFeed&) = delete;
  IndexerFeed& operator=(const IndexerFeed&) = delete;

  // Paths the batches named since the last call (repository-relative, sorted, git's own index and
  // HEAD left out), or none when some change may have gone unnamed: the feed was not live all the
  // while, a listing came instead of a batch, or more than `limit` paths piled up.
  std::optional<std::vector<std::string>> take_changed(std::size_t limit);

  State state() const;
  // The state once its generation differs from `seen`, or at `deadline`.
  State wait_for_change(uint64_t seen, std::chrono::steady_clock::time_point deadline) const;

 private:
  void run(std::stop_token stop);
  void follow_once(std::stop_token stop);

  const std::string address_, repo_id_, repo_path_;
  mutable std::mutex mu_;
  mutable std::condition_variable_any changed_;
  State state_;
  std::set<std::string> named_;
  bool named_known_ = false;             // every change since the last take is in `named_`
  grpc::ClientContext* call_ = nullptr;  // the open call, cancelled on destruction
  bool claim_ = true;                    // name the repository to the indexer (feed thread only)
  std::jthread thread_;
};

}  // namespace ostrel::git_core::status
