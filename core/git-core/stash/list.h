// Read-only stash readers: the stash list and the current stash id. Each returns a libgit2 result
// code (0 on success); on failure the libgit2 error is left set for the caller to map.
#pragma once

#include <git2.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ostrel/proto/messages.h"

namespace ostrel::git_core::stash {

struct StashRecord {
  std::string id;
  std::string message;
};
int collect_stashes(git_repository* repo, std::vector<StashRecord>& out);

// The id of "refs/stash", or nothing. Fails (returns < 0) only when the repository does not open.
int current_stash_oid(const std::filesystem::path& repo_path, std::optional<std::string>& out);

}  // namespace ostrel::git_core::stash
