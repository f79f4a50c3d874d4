// Branch listing: local and remote-tracking branches paired with their counterparts, classified
// and counted.
#pragma once

#include <git2.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ostrel/proto/messages.h"
#include "refstore/packed_refs.h"

namespace ostrel::git_core::refs {

struct LocalBranchSnapshot {
  std::string full_name;
  std::string short_name;
  std::string lookup_key;
  std::optional<std::string> upstream;
  // The upstream the configuration names when that reference does not exist (git's "gone").
  std::optional<std::string> gone_upstream;
  uint32_t ahead = 0;
  uint32_t behind = 0;
  bool is_head = false;
};

// Text to lists that keep insertion order.
using RemoteRefsByPart = std::unordered_map<std::string, std::vector<std::string>>;

// "main" for refs/heads/main, "origin/main" for refs/remotes/origin/main, else the whole name.
std::string branch_short_name(std::string_view full);
// "feature/x" for refs/remotes/origin/feature/x; else the short name.
std::string remote_branch_part(std::string_view full);

std::optional<std::string> preferred_remote_counterpart(const std::string& short_name, const RemoteRefsByPart& remotes);

std::optional<LocalBranchSnapshot> select_local_candidate(const std::vector<LocalBranchSnapshot>& candidates,
                                                          const std::optional<std::string>& active,
                                                          const std::optional<std::string>& wanted);

struct BranchDetails {
  std::vector<gitclient::v1::BranchInfo> local;
  std::vector<gitclient::v1::BranchInfo> remote;
  // Full names in iteration order, as collect_branch_names gives them (a name that is not UTF-8
  // falls back to the branch's short name), read in the same pass.
  std::vector<std::string> local_names;
  std::vector<std::string> remote_names;
};
// Both detail lists sorted by name; a libgit2 result. Without `remote_details` the remote list and
// its names stay empty, and the remote namespace is read only for the local branches' names.
int collect_branch_details(refstore::PackedRefsCache& cache, git_repository* repo, BranchDetails& out,
                           bool remote_details = true);

// Stable sort by name value, then drop details whose name equals the previous one.
void sort_dedup_details(std::vector<gitclient::v1::BranchInfo>& details);

// Full names of local (GIT_BRANCH_LOCAL) or remote-tracking (GIT_BRANCH_REMOTE) branches.
int collect_branch_names(refstore::PackedRefsCache& cache, git_repository* repo, git_branch_t kind,
                         std::vector<std::string>& out);

}  // namespace ostrel::git_core::refs
