// History as git sees it in a shallow clone: its boundary commits stand without parents (their
// parents' objects are not in the clone), which libgit2's own graph walks do not know.
#pragma once

#include <git2.h>

#include <cstddef>
#include <string>
#include <unordered_set>

namespace ostrel::git_core {

// The boundary commits (lowercase hex) the clone's "shallow" file lists; empty for a full clone.
std::unordered_set<std::string> shallow_boundaries(git_repository* repo);

// The commits reachable from `local` and not from `upstream` (ahead), and the other way round
// (behind), as `git rev-list --left-right --count` counts them; libgit2's walk in a full clone,
// one that stops at the boundary in a shallow one. A libgit2 result.
int graph_ahead_behind(std::size_t* ahead, std::size_t* behind, git_repository* repo, const git_oid* local,
                       const git_oid* upstream);
// The same with the boundaries read once by the caller, for many counts in one listing.
int graph_ahead_behind(std::size_t* ahead, std::size_t* behind, git_repository* repo, const git_oid* local,
                       const git_oid* upstream, const std::unordered_set<std::string>& boundaries);

}  // namespace ostrel::git_core
