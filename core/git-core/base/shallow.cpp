/*
 * Counts how far two commits have diverged, also in a shallow clone, where history stops at
 * boundary commits. The boundaries come from the repository's "shallow" file; with none, libgit2
 * does the counting, otherwise a breadth-first walk from both commits does.
 */
#include "base/shallow.h"

#include <deque>
#include <filesystem>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "base/libgit2.h"
#include "ostrel/common/atomic_file.h"

namespace ostrel::git_core {

std::unordered_set<std::string> shallow_boundaries(git_repository* repo) {
  std::unordered_set<std::string> out;
  if (git_repository_is_shallow(repo) != 1) {
    // A negative answer is an error and is treated like "not shallow"; clearing it keeps it from
    // being reported for a later call.
    git_error_clear();
    return out;
  }
  std::string text;
  if (read_whole_file(std::filesystem::path(git_repository_commondir(repo)) / "shallow", text) != 0) return out;
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string_view line = std::string_view(text).substr(pos, end - pos);
    if (line.size() == GIT_OID_HEXSZ) out.emplace(line);
    pos = end + 1;
  }
  return out;
}

int graph_ahead_behind(std::size_t* ahead, std::size_t* behind, git_repository* repo, const git_oid* local,
                       const git_oid* upstream) {
  return graph_ahead_behind(ahead, behind, repo, local, upstream, shallow_boundaries(repo));
}

int graph_ahead_behind(std::size_t* ahead, std::size_t* behind, git_repository* repo, const git_oid* local,
                       const git_oid* upstream, const std::unordered_set<std::string>& boundaries) {
  if (boundaries.empty()) return git_graph_ahead_behind(ahead, behind, repo, local, upstream);
  // Both sides' whole histories, which a shallow clone keeps short: each commit marked with the
  // sides that reach it (1 the local one, 2 the upstream).
  std::unordered_map<std::string, unsigned> marks;
  std::deque<std::pair<git_oid, unsigned>> queue{{*local, 1u}, {*upstream, 2u}};
  while (!queue.empty()) {
    auto [id, side] = queue.front();
    queue.pop_front();
    std::string hex = oid_hex(&id);
    unsigned& mark = marks[hex];
    // Merges can queue a commit repeatedly; it is expanded once per side at most, which ends the
    // walk.
    if (mark & side) continue;
    mark |= side;
    // The boundary itself is already marked and counts, but its parents may be absent, and looking
    // them up would fail the walk.
    if (boundaries.count(hex)) continue;
    git_commit* raw = nullptr;
    if (int rc = git_commit_lookup(&raw, repo, &id); rc < 0) return rc;
    CommitPtr commit(raw);
    for (unsigned i = 0; i < git_commit_parentcount(raw); ++i) queue.emplace_back(*git_commit_parent_id(raw, i), side);
  }
  *ahead = *behind = 0;
  // Mark 3 means shared and counts for neither. With local A-B-C and upstream A-D, A has 3, giving
  // ahead 2 and behind 1.
  for (const auto& [_, mark] : marks) {
    if (mark == 1) ++*ahead;
    if (mark == 2) ++*behind;
  }
  return 0;
}

}  // namespace ostrel::git_core
