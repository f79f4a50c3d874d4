// Read-only libgit2 readers of stashes, reflogs, tags and branch names. Each returns a libgit2
// result code (0 on success); on failure the libgit2 error is left set for the caller to map.
#pragma once

#include <git2.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ostrel/proto/gitclient.h"

namespace ostrel::git_core::history {

struct StashRecord {
  std::string id;
  std::string message;
};
int collect_stashes(git_repository* repo, std::vector<StashRecord>& out);

// The id of "refs/stash", or nothing. Fails (returns < 0) only when the repository does not open.
int current_stash_oid(const std::filesystem::path& repo_path, std::optional<std::string>& out);

// Newest first; limit 0 means all. The reference is the trimmed name, "HEAD" when empty.
int collect_reflog(git_repository* repo, const std::string& ref_name, uint32_t limit,
                   std::vector<gitclient::v1::ReflogEntry>& out);

enum class TagKindRecord { Lightweight, Annotated, Signed };
struct TagDetails {
  std::string name;
  std::string full_ref;
  std::string target;
  std::string target_object_type;
  std::optional<std::string> annotation;
  bool target_is_commit = false;
  TagKindRecord kind = TagKindRecord::Lightweight;
};
// All tags sorted by short name (byte order, stable), or the first failure.
int collect_tag_details(git_repository* repo, std::vector<TagDetails>& out);

// Full names of local (GIT_BRANCH_LOCAL) or remote-tracking (GIT_BRANCH_REMOTE) branches.
int collect_branch_names(git_repository* repo, git_branch_t kind, std::vector<std::string>& out);

// "commit", "tree", "blob", "tag" or "unknown".
const char* object_type_name(git_object_t type);

}  // namespace ostrel::git_core::history
