// Which repository the indexer follows at start-up, and where the run directory's registry
// files of a repository id lie.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "ostrel/common/error.h"

namespace ostrel::indexer::target {

struct RepoTarget {
  std::string repo_id;
  std::filesystem::path path;  // as found, not made canonical
};

// The shared run directory, created when missing; none (logged) when it cannot be determined or
// is not this user's own.
std::optional<std::filesystem::path> run_dir();

// "<run dir>/<folder>/<repo_id><extension>", creating the folder; none without a run directory
// or when the folder cannot be created (logged with `warning`).
std::optional<std::filesystem::path> registry_file(std::string_view folder, std::string_view repo_id,
                                                   std::string_view extension, std::string_view warning);

// The folder to follow for a repository registered at `registered`: the folder itself when it
// holds a ".git"; otherwise the working tree of the repository opened there (a git folder whose
// core.worktree names the tree elsewhere is registered at the git folder, whose own files are no
// part of the tree); the folder itself again when nothing opens or there is no tree (bare).
std::filesystem::path followed_tree(const std::filesystem::path& registered);

// OSTREL_INDEXER_REPO_ID (its registry entry decides the path, see followed_tree), else OSTREL_INDEXER_PATH with the
// id "adhoc-<folder name>". With neither set there is no target: the indexer waits for the first
// snapshot request that names its repository. Errors read "repo_id <id>: <cause>".
Result<std::optional<RepoTarget>> resolve_repo_target();

// "adhoc-<final name>", or "adhoc" when the path has no normal final name or it is not UTF-8.
std::string adhoc_id(const std::filesystem::path& path);

}  // namespace ostrel::indexer::target
