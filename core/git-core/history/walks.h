// History listings kept open between pages: each is the `git log` of a whole listing, resting
// with its pipe full until the next page asks for more, so a page costs its own entries at any
// depth. A bounded number rest at a time; one that was let go is walked again up to its place.
#pragma once

#include <git2.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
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
};

// The walks resting between pages, each under the repository id and the token that continues it.
class HistoryWalks {
 public:
  // Each resting walk is a `git log` process with what it has read of the history: a handful of
  // them covers the listings a person keeps open (scopes, a date jump) without letting them pile
  // up; one idle for the limit goes.
  static constexpr std::size_t kLimit = 8;
  static constexpr std::chrono::minutes kIdleLimit{10};

  // The walk resting under the key, removed from the table; none when no walk rests there.
  std::optional<HistoryWalk> take(const std::string& key);
  // Leaves the walk under the key, letting the oldest (and idle) ones go past the limit.
  void rest(std::string key, HistoryWalk walk);
  std::size_t size();

 private:
  std::mutex mu_;
  std::list<std::pair<std::string, HistoryWalk>> resting_;  // oldest first
};

// The state of the references a listing is read from: the reference storage's stamp and HEAD,
// as 16 hex digits. Two listings with the same snapshot list the same commits in the same order.
std::string listing_snapshot(git_repository* repo);

}  // namespace ostrel::git_core::history
