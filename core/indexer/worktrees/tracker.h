// External worktrees: the registry file "worktrees/<repo_id>.json" that git-core writes, and the
// tracker that keeps the watcher's list in step with it for the active repository.
#pragma once

#include <filesystem>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "state/indexer_state.h"
#include "watch/watcher.h"

namespace ostrel::indexer::worktrees {

// The paths of the registry as stored; every problem gives an empty list.
std::vector<std::filesystem::path> read_worktree_registry(const std::string& repo_id);

// One pass's worth of tracking: compares the registry with what was announced and sends the
// Watch and Unwatch commands for the difference. A change of active repository withdraws all.
class WorktreeTracker {
 public:
  WorktreeTracker(state::SharedState& state, std::shared_ptr<watch::CommandQueue> commands)
      : state_(state), commands_(std::move(commands)) {}

  void pass();
  // Passes every `period` until stopped; the first at once.
  void run(std::stop_token stop, std::chrono::milliseconds period = std::chrono::seconds(5));

 private:
  state::SharedState& state_;
  std::shared_ptr<watch::CommandQueue> commands_;
  std::string repo_id_;
  std::filesystem::path root_;
  std::set<std::filesystem::path> known_;
};

}  // namespace ostrel::indexer::worktrees
