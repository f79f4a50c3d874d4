// The application's table of each repository's remotes, held in memory for the forge services.
#pragma once

#include <map>
#include <shared_mutex>
#include <string>
#include <vector>

#include "ostrel/proto/messages.h"

namespace ostrel::gateway::system {

class RepoRemoteStore {
 public:
  // Replaces the list kept for `repo_id`; an id that is empty after trimming stores nothing.
  void sync(const std::string& repo_id, std::vector<gitclient::v1::RepoRemoteDescriptor> remotes);
  std::vector<gitclient::v1::RepoRemoteDescriptor> remotes(const std::string& repo_id) const;

 private:
  mutable std::shared_mutex mu_;
  std::map<std::string, std::vector<gitclient::v1::RepoRemoteDescriptor>> by_repo_;
};

}  // namespace ostrel::gateway::system
