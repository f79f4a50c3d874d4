// Repository registry: ids made durable in the run directory ("repos/<id>.path"), the lookup
// from id to path every request uses, the reverse lookup, and the worktree registry file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "context/context.h"
#include "base/libgit2.h"

namespace ostrel::git_core::repo {

// Absolute path with symbolic links, "." and ".." resolved, as lossy UTF-8 text; the given text
// unchanged when the path cannot be resolved.
std::string canonicalize_repo_path(const std::filesystem::path& path);

// "repos/<id>.path" under the run directory (creating "repos"); none for an id the shared id rule
// refuses.
std::optional<std::filesystem::path> repo_registry_path(const ServiceContext& ctx, std::string_view id);

// Writes the canonical form of `path` as the id's registry file (atomically). Failures are logged.
void persist_repo_path(const ServiceContext& ctx, std::string_view id, const std::filesystem::path& path);

// The trimmed content of the id's registry file, or none.
std::optional<std::string> load_repo_path_from_registry(const ServiceContext& ctx, std::string_view id);

// The working-directory path of a repository id: the in-memory map first, then the registry file.
std::optional<std::filesystem::path> repo_path_from_id(ServiceContext& ctx, std::string_view id);

// Where the repository registered at `path` keeps its files: libgit2's working directory of the
// repository opened there, which honours core.worktree (a git folder registered itself, its tree
// elsewhere), and its git folder, both without a final "/". None for a bare repository and for one
// that cannot be opened. Every write and path check of the tree joins its paths to `root`; git
// runs at `path`, where it finds the repository.
struct WorkingTree {
  std::filesystem::path root;
  std::filesystem::path git_dir;
};
std::optional<WorkingTree> working_tree_of(const std::filesystem::path& path);

// The folder every read of the tree's files joins repository-relative paths to (see there).
using git::tree_root_of;

// The id whose registry file holds the canonical form of `path` (smallest id when several do).
std::optional<std::string> find_repo_id_by_path(const ServiceContext& ctx, const std::filesystem::path& path);

// Registers a repository opened, initialised or cloned at `path` and returns its id: the id
// already held for the same canonical path (in memory or in the registry), else a new UUID v4.
// The map keeps `path` as given; the registry file the canonical path.
std::string register_repo(ServiceContext& ctx, const std::filesystem::path& path);

// Writes "worktrees/<id>.json" as {"worktrees":[paths...]} (compact). Failures are logged.
void persist_worktree_registry(const ServiceContext& ctx, std::string_view id,
                               const std::vector<std::string>& worktree_paths);

// "<folder>/<id><extension>" under the run directory for the per-repository files
// ("sparse_profiles", ".json"; "maintenance_status", ".json"; "indexer", ".json"); none for an id
// that cannot be one file-name component. Creates nothing.
std::optional<std::filesystem::path> repo_settings_file(const ServiceContext& ctx, std::string_view folder,
                                                        std::string_view id, std::string_view extension);

}  // namespace ostrel::git_core::repo
