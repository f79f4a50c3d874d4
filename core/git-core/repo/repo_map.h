// The in-memory map from repository id to working-directory path, with the reverse index that
// lets one canonical path keep one id.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace ostrel::git_core::repo {

class RepoMap {
 public:
  std::optional<std::string> path_of(std::string_view id) const;
  std::optional<std::string> id_of_canonical(const std::string& canonical) const;
  void insert(const std::string& id, const std::string& path, const std::string& canonical);

  // Serialises registrations so two opens of one path cannot mint two ids.
  std::mutex& registration_mutex() { return register_mu_; }

 private:
  mutable std::shared_mutex mu_;
  std::unordered_map<std::string, std::string> paths_;         // id -> path as registered
  std::unordered_map<std::string, std::string> by_canonical_;  // canonical path -> id
  std::mutex register_mu_;
};

}  // namespace ostrel::git_core::repo
