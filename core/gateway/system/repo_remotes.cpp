/*
 * Keeps one whole remote list per repository id behind a reader-writer lock, so lookups can
 * overlap while a sync has the map alone.
 */
#include "system/repo_remotes.h"

#include <mutex>

#include "ostrel/common/text.h"

namespace ostrel::gateway::system {

void RepoRemoteStore::sync(const std::string& repo_id, std::vector<gitclient::v1::RepoRemoteDescriptor> remotes) {
  if (is_blank(repo_id)) return;
  std::unique_lock lock(mu_);
  by_repo_[repo_id] = std::move(remotes);
}

std::vector<gitclient::v1::RepoRemoteDescriptor> RepoRemoteStore::remotes(const std::string& repo_id) const {
  std::shared_lock lock(mu_);
  auto it = by_repo_.find(repo_id);
  // Copied while the lock is held, so no reference into the map outlives it.
  return it == by_repo_.end() ? std::vector<gitclient::v1::RepoRemoteDescriptor>{} : it->second;
}

}  // namespace ostrel::gateway::system
