/*
 * Locks both maps for each call, shared to look up and exclusive to insert, and returns copies.
 */
#include "repo/repo_map.h"

namespace ostrel::git_core::repo {

std::optional<std::string> RepoMap::path_of(std::string_view id) const {
  std::shared_lock lock(mu_);
  auto it = paths_.find(std::string(id));
  if (it == paths_.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> RepoMap::id_of_canonical(const std::string& canonical) const {
  std::shared_lock lock(mu_);
  auto it = by_canonical_.find(canonical);
  if (it == by_canonical_.end()) return std::nullopt;
  return it->second;
}

void RepoMap::insert(const std::string& id, const std::string& path, const std::string& canonical) {
  std::unique_lock lock(mu_);
  paths_[id] = path;
  // emplace keeps the id that a canonical path got first, while the line above replaces an id's
  // path.
  by_canonical_.emplace(canonical, id);
}

}  // namespace ostrel::git_core::repo
