// The search service's only lasting state: per repository, the path listing and the commit list
// of the last search, checked against the repository before each use and rebuilt when stale.
// Bounded: at most kMaxRepositories repositories and kMaxBytes of index data in all, the least
// recently searched dropped first; an index larger than the whole budget serves its own call
// and is then dropped.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>

#include "commits/commit_index.h"
#include "ostrel/common/time_source.h"
#include "paths/path_index.h"

namespace ostrel::search::query {

struct WarmBudget {
  std::size_t max_repositories = 4;
  std::size_t max_bytes = std::size_t{64} << 20;
};

// One repository's indexes; `mu` is held while they are checked, rebuilt and read.
struct WarmEntry {
  std::string key;  // the repository's path
  std::mutex mu;
  std::shared_ptr<const paths::PathIndex> paths;
  std::shared_ptr<const commits::CommitIndex> commits;
};

class WarmIndexes {
 public:
  // `clock` judges how old the stamps of a listing are; it must outlive the indexes.
  explicit WarmIndexes(const TimeSource& clock, WarmBudget budget = {}) : clock_(&clock), budget_(budget) {}

  const TimeSource& clock() const { return *clock_; }

  // The entry of the repository at `key`, made most recently used (created when missing).
  std::shared_ptr<WarmEntry> entry(const std::string& key);

  // Drops least recently used entries until the budget holds; called after each search. After
  // a rebuild (`rebuilt`) or a drop, freed memory goes back to the system.
  void trim(bool rebuilt);

  // How many times a listing or a commit list was built: for tests of staleness.
  std::uint64_t path_builds() const { return path_builds_; }
  std::uint64_t commit_builds() const { return commit_builds_; }
  void count_path_build() { ++path_builds_; }
  void count_commit_build() { ++commit_builds_; }

  std::size_t bytes();

 private:
  const TimeSource* clock_;
  WarmBudget budget_;
  std::mutex mu_;
  std::list<std::shared_ptr<WarmEntry>> entries_;  // most recently used first
  std::atomic<std::uint64_t> path_builds_{0};
  std::atomic<std::uint64_t> commit_builds_{0};
};

}  // namespace ostrel::search::query
