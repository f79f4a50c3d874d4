// The commit-to-branch index: for each commit that a local branch, remote-tracking branch or tag
// points at, the full names of those references (locals, then remotes, then tags).
#pragma once

#include <git2.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "context/context.h"
#include "refstore/ref_listing.h"

namespace ostrel::git_core::history {

struct BranchIndex;

struct BranchSequencer {
  // Drops the repository's entries; it is not ready afterwards.
  static void invalidate(ServiceContext& ctx, std::string_view repo_id);
  // The names stored for the commit (40 hex digits), or none. Never builds.
  static std::vector<std::string> get_branches(ServiceContext& ctx, std::string_view repo_id,
                                               std::string_view commit_id);
  // Rebuilds the repository's entries from its references and marks it ready; a libgit2 result.
  static int index_branches(ServiceContext& ctx, git_repository* repo, std::string_view repo_id);
  // Builds the index unless it is ready and the reference storage has not changed since it was
  // built (references moved by git itself or another program count too).
  static int ensure_current(ServiceContext& ctx, git_repository* repo, std::string_view repo_id);
  static bool is_ready(ServiceContext& ctx, std::string_view repo_id);
  // The index while the reference storage is as it was built from (the checks of ensure_current,
  // without building); none otherwise.
  static std::shared_ptr<const BranchIndex> current(ServiceContext& ctx, git_repository* repo,
                                                    std::string_view repo_id);
  // Brings the index up to date on the context's background executor, leaving the one there is
  // in place meanwhile.
  static void refresh_in_background(ServiceContext& ctx, const std::filesystem::path& repo_path, std::string repo_id);
  // Marks the repository not ready and builds its index on the context's background executor.
  static void warm_up(ServiceContext& ctx, const std::filesystem::path& repo_path, std::string repo_id);
};

// The reference names of a few commits (40 hex digits each), as the index would give them, read
// for them alone: the lines of the packed file that name one of them (or whose tag peels to one)
// and the loose files over them, without reading every reference into a table. What a first page
// shows while the index is being built. A libgit2 result.
// The loose files come from the service's one read of them (refstore/loose_refs.h).
int label_commits(ServiceContext& ctx, git_repository* repo, const std::vector<std::string>& commits,
                  std::unordered_map<std::string, std::vector<std::string>>& out);

// What the references were read from as the service's shared read of the storage stamps it: its
// entries are equal for two reads that found the same references, loose and packed, whatever their
// files' times did meanwhile (see refstore::stored_refs_stamp), and its time is the newest of the
// packed file and the folders; none when the storage does not read.
std::optional<refstore::NamespaceStamp> ref_contents_stamp(ServiceContext& ctx, git_repository* repo);

}  // namespace ostrel::git_core::history
