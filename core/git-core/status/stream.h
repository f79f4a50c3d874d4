// The status stream: follows the indexer's change batches of the repository and polls three cheap
// change signals (HEAD file, index file, indexer stamp file), and sends a StatusUpdate whenever the
// status fingerprint differs from the last one sent.
#pragma once

#include "ostrel/common/error.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "ostrel/proto/messages.h"
#include "context/context.h"

namespace ostrel::git_core::status {}

namespace ostrel::git_core::status {

struct SignalPaths {
  std::optional<std::filesystem::path> head, index, indexer;
};

// (length in bytes, modification time in whole milliseconds since the epoch).
using FileStamp = std::optional<std::pair<uint64_t, int64_t>>;

// HEAD and index of the repository's git directory ("<path>/.git", the folder a ".git" file's
// "gitdir:" line names, or, with no ".git" at `path`, the git folder of the repository opened
// there), and the indexer stamp file of the id.
SignalPaths resolve_status_signal_paths(const ServiceContext& ctx, const std::string& repo_path,
                                        const std::string& repo_id);

FileStamp file_signal_stamp(const std::optional<std::filesystem::path>& path);

struct StreamTiming {
  std::chrono::milliseconds period{700};
  // Re-checks with unchanged signals, while the indexer is not following the repository.
  std::chrono::milliseconds dirty_recheck{1500};
  std::chrono::milliseconds clean_recheck{2000};
  // While it is: the indexer reports every change, but not of files its ignore rules hide that
  // git still tracks. A full re-check costs about a second of CPU on 100,000 files.
  std::chrono::milliseconds followed_recheck{300'000};
  // How often a wait between ticks looks whether the client is still there: each look wakes the
  // stream's thread, which for a repository at rest was most of the service's processor time.
  std::chrono::milliseconds cancel_poll{250};
  // After an indexer batch, the quiet time that ends it (its messages, or a flood of batches
  // once it carried many paths) before the repository is looked at, and the longest wait for it.
  std::chrono::milliseconds batch_quiet{30};
  std::chrono::milliseconds flood_quiet{1000};
  std::chrono::milliseconds longest_quiet_wait{5000};
};

// Changed paths in the indexer's batches since the last look from which the index's stat data is
// refreshed before the next listing (a checkout, a build, `touch` of many files).
inline constexpr uint64_t kRefreshAfterPaths = 1000;

struct StreamIo {
  std::function<bool()> cancelled;                               // the client went away
  std::function<bool(const gitclient::v1::StatusUpdate&)> send;  // false when the client is gone
};

// Runs one stream until the client goes away (OK) or a tick fails (that tick's status, which
// the caller sends as the stream's last item).
Result<> run_status_stream(ServiceContext& ctx, const std::string& repo_id, const std::string& repo_path,
                           const StreamIo& io, const StreamTiming& timing = {});

}  // namespace ostrel::git_core::status
