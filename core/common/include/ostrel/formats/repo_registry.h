// The repository registry in the run directory: "repos/<id>.path" holds the working-directory
// path of each repository id. git-core writes it; every program that resolves an id reads it here.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "ostrel/common/error.h"

namespace ostrel::formats {

// The one id rule: an id is one file-name component, so it can never name another file. Empty,
// ".", "..", and anything holding "/", "\" or NUL is no id.
bool is_usable_repo_id(std::string_view id);

// "<run_dir>/repos/<id>.path", or none for an unusable id. Creates nothing.
std::optional<std::filesystem::path> repo_registry_file(const std::filesystem::path& run_dir, std::string_view id);

// "<run_dir>/<folder>/<id><extension>" for the other per-repository files ("sparse_profiles",
// ".json"), or none for an unusable id. Creates nothing.
std::optional<std::filesystem::path> repo_file(const std::filesystem::path& run_dir, std::string_view folder,
                                               std::string_view id, std::string_view extension);

// The registered path of `id`: the file's content with Unicode white space trimmed (the writer
// stores one canonical path, as UTF-8). NOT_FOUND with the reason:
//   "registry entry for <id> not found: No such file or directory"  (unusable id)
//   "failed to read <file>: <system error>"                          (missing or unreadable file)
//   "registry file <file> is not UTF-8"
//   "registry file <file> is empty"
Result<std::filesystem::path> read_repo_registry(const std::filesystem::path& run_dir, std::string_view id);

// The id whose registry file holds `canonical_path` (the smallest id when several do, so the
// answer never changes between calls); none when no file does.
std::optional<std::string> find_registered_repo_id(const std::filesystem::path& run_dir,
                                                   std::string_view canonical_path);

}  // namespace ostrel::formats
