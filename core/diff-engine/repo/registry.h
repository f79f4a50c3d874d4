#pragma once
// Repository ids to working-directory paths, through the registry files ("repos/<id>.path")
// that the git service writes into the run directory.
#include <filesystem>
#include <optional>
#include <string>

#include "ostrel/common/error.h"

namespace ostrel::diff_engine::repo {

// The registry folder inside the run directory, created on the way; none when the run
// directory is unavailable or the folder cannot be created (logged at warn level).
std::optional<std::filesystem::path> repo_registry_path();

// The working-directory path registered for `repo_id` (ostrel/formats/repo_registry.h), or
// NOT_FOUND with the reason.
Result<std::filesystem::path> resolve_repo_path(const std::string& repo_id);

}  // namespace ostrel::diff_engine::repo
