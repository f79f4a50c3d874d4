/*
 * Compares the registry of the active repository with the paths announced earlier and sends the
 * watcher commands for the difference. Each pass reads state and registry afresh; known_, repo_id_
 * and root_ are what it remembers from the pass before.
 */
#include "worktrees/tracker.h"

#include <condition_variable>
#include <mutex>

#include "ostrel/common/atomic_file.h"
#include "ostrel/common/json_reader.h"
#include "target/repo_target.h"

namespace ostrel::indexer::worktrees {

namespace fs = std::filesystem;

std::vector<fs::path> read_worktree_registry(const std::string& repo_id) {
  auto file = target::registry_file("worktrees", repo_id, ".json", "failed to ensure worktree registry directory");
  if (!file) return {};
  auto text = ostrel::read_file(*file);
  if (!text) return {};
  auto read = ostrel::json::parse_limited(*text);
  if (!read || !read->is_object()) return {};
  const nlohmann::json& doc = *read;
  auto it = doc.find("worktrees");
  if (it == doc.end() || !it->is_array()) return {};
  std::vector<fs::path> out;
  for (const auto& v : *it) {
    // One entry that is not text voids the whole list, and pass then withdraws the known paths.
    if (!v.is_string()) return {};
    out.emplace_back(v.get<std::string>());
  }
  return out;
}

void WorktreeTracker::pass() {
  auto active = state_.active();
  std::string id = active ? active->first : std::string();
  fs::path root = active ? watch::canonicalize_existing(active->second).value_or(active->second) : fs::path();
  if (id != repo_id_ || root != root_) {
    // The active repository changed: its predecessor's worktrees are no longer ours to watch.
    for (const auto& p : known_) commands_->send({watch::CommandKind::kUnwatch, p});
    known_.clear();
    repo_id_ = id;
    root_ = root;
  }
  std::set<fs::path> current;
  if (active) {
    for (const auto& entry : read_worktree_registry(id)) {
      auto c = watch::canonicalize_existing(entry);
      // A vanished worktree stays out of `current`, so the last loop unwatches it; the
      // repository's own root is not tracked here.
      if (!c || *c == root_) continue;
      current.insert(*c);
    }
  }
  // With known_ {a, b} and current {b, c}, this loop sends Watch c and the next one Unwatch a.
  for (const auto& p : current) {
    if (!known_.count(p)) commands_->send({watch::CommandKind::kWatch, p});
  }
  for (const auto& p : known_) {
    if (!current.count(p)) commands_->send({watch::CommandKind::kUnwatch, p});
  }
  known_ = std::move(current);
}

void WorktreeTracker::run(std::stop_token stop, std::chrono::milliseconds period) {
  std::mutex mu;
  std::condition_variable_any cv;
  while (!stop.stop_requested()) {
    pass();
    std::unique_lock lock(mu);
    // The predicate is constantly false, so the timeout or a stop request ends the wait; the mutex
    // guards no data.
    cv.wait_for(lock, stop, period, [] { return false; });
  }
}

}  // namespace ostrel::indexer::worktrees
