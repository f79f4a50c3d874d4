// Which remote a fetch, pull or push talks to, and whether that remote is a folder on this
// machine, which needs no pins or credentials.
#pragma once

#include <git2.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel::git_core::sync {

// The requested text trimmed when not empty; else the upstream remote of the checked-out branch;
// else "origin" when it exists; else none.
std::optional<std::string> resolve_sync_remote_name(git_repository* repo, std::string_view requested);

// The requested text trimmed when not empty; else the upstream remote of `branch`; else none.
std::optional<std::string> resolve_push_remote_name(git_repository* repo, std::string_view requested,
                                                    std::string_view branch);

enum class Direction { kFetch, kPush };

// The local folder a remote names for the given direction (the fetch URL for fetching, the push
// URL, else the URL, for pushing): a "file://" URL, an absolute path, or a relative path that
// exists where git resolves it (the repository's working directory). Absolute; none when the
// URL is not local.
std::optional<std::string> local_remote_location(git_remote* remote, const std::filesystem::path& repo_dir,
                                                 Direction direction);

// Whether a remote of that name exists.
bool remote_exists(git_repository* repo, const std::string& name);

}  // namespace ostrel::git_core::sync
