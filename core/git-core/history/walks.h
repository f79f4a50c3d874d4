// History listings kept open between pages: each is the `git log` of a whole listing, resting
// with its pipe full until the next page asks for more, so a page costs its own entries at any
// depth. What they hold is bounded (how long one rests unused, how many per repository and in all,
// and their total size), so an idle service returns to its resting size; one that was let go is
// walked again up to its place.
#pragma once

#include <git2.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "ostrel/common/process_stream.h"

namespace ostrel::git_core::history {

// One listing's `git log`, part read.
struct HistoryWalk {
  std::unique_ptr<StreamedProcess> git;
  std::string pending;    // output read; what lies before `taken` has been handed out
  std::size_t taken = 0;  // dropped from `pending` only before the next read, not line by line
  uint64_t position = 0;  // entries handed out (or passed over) so far
  std::chrono::steady_clock::time_point rested_since;
  std::size_t held_bytes = 0;  // what it held when it came to rest: git's resident memory and ours
};

// The walks resting between pages, each under a key that begins with the repository id and a NUL
// (then the token that continues it).
class HistoryWalks {
 public:
  // Each resting walk is a `git log` process with what it has read of the history (tens of MiB on
  // a large repository): a handful of them covers the listings a person keeps open (scopes, a date
  // jump) without letting them pile up; the listings paged at once are mostly one repository's,
  // so it may hold as many as all. Past any bound the oldest go first; one idle for the limit goes
  // even when no page is asked for.
  static constexpr std::size_t kLimit = 8;
  static constexpr std::size_t kPerRepositoryLimit = kLimit;
  static constexpr std::size_t kSizeLimit = std::size_t{192} << 20;
  static constexpr std::chrono::minutes kIdleLimit{2};

  struct Bounds {
    std::size_t count = kLimit;
    std::size_t per_repository = kPerRepositoryLimit;
    std::size_t bytes = kSizeLimit;
    std::chrono::steady_clock::duration idle = kIdleLimit;
  };

  HistoryWalks() = default;
  explicit HistoryWalks(Bounds bounds) : bounds_(bounds) {}
  // Ends the sweeper first, then every resting walk's process.
  ~HistoryWalks();
  HistoryWalks(const HistoryWalks&) = delete;
  HistoryWalks& operator=(const HistoryWalks&) = delete;

  // The walk resting under the key, removed from the table; none when no walk rests there.
  std::optional<HistoryWalk> take(const std::string& key);
  // Leaves the walk under the key, letting the oldest (and idle) ones go past the bounds.
  void rest(std::string key, HistoryWalk walk);
  std::size_t size();
  // What the resting walks held when they came to rest, in bytes.
  std::size_t held_bytes();

 private:
  // Moves the walks past the bounds (at `now`) into `gone`; the caller holds the lock.
  void trim(std::chrono::steady_clock::time_point now, std::list<std::pair<std::string, HistoryWalk>>& gone);
  void sweep(std::stop_token stop);

  Bounds bounds_;
  std::mutex mu_;
  std::condition_variable_any wake_;
  std::list<std::pair<std::string, HistoryWalk>> resting_;  // oldest first
  std::size_t held_ = 0;
  // Lets idle walks go while no page is asked for; started with the first resting walk, and
  // destroyed before the walks it watches.
  std::jthread sweeper_;
};

// The state of the references a listing is read from: the reference storage's stamp and HEAD,
// as 16 hex digits. Two listings with the same snapshot list the same commits in the same order.
std::string listing_snapshot(git_repository* repo);

}  // namespace ostrel::git_core::history
