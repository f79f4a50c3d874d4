// Sparse profiles kept per repository in the run directory ("sparse_profiles/<id>.json"), so the
// profile last applied can be given back, and the profile read back from a repository itself.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "context/context.h"
#include "ostrel/common/error.h"

namespace ostrel::git_core::sparse {

struct StoredSparseProfile {
  std::vector<std::string> patterns;  // in the order given
  bool cone = true;                   // cone mode of git's sparse checkout; false: plain patterns
};

// The profile file: the active profile's name and every stored profile by name. A file that
// cannot be loaded reads as the new value ("default", no profiles).
struct SparseProfilesFile {
  std::string active = "default";
  std::map<std::string, StoredSparseProfile> profiles;
};

// The file of `id`; none when the id cannot be one file-name component.
std::optional<std::filesystem::path> sparse_profiles_path(const ServiceContext& ctx, std::string_view id);

// Reads the file's JSON: all keys required, duplicates and wrong types refused, unknown keys
// skipped. INVALID_ARGUMENT with the problem otherwise.
Result<SparseProfilesFile> parse_sparse_profiles(std::string_view text);
// Pretty JSON (two-space indentation, no final line feed), keys in the file's order.
std::string serialize_sparse_profiles(const SparseProfilesFile& file);

// "missing sparse profiles path", the read error or the JSON error.
Result<SparseProfilesFile> load_sparse_profiles_file(const ServiceContext& ctx, std::string_view id);
// Writes the whole file atomically; "missing sparse profiles directory" when there is no path.
Result<> save_sparse_profiles_file(const ServiceContext& ctx, std::string_view id, const SparseProfilesFile& file);
// Stores `profile` under the active name; an unreadable file is replaced by a new one.
Result<> save_sparse_profile(const ServiceContext& ctx, std::string_view id, const StoredSparseProfile& profile);
// The profile named by "active", or none (no file, unreadable, no such profile).
std::optional<StoredSparseProfile> load_active_sparse_profile(const ServiceContext& ctx, std::string_view id);

// What the repository at `workdir` holds: its "info/sparse-checkout" lines (trimmed, blank ones
// dropped, everything else verbatim) and core.sparseCheckoutCone (true when unset or unreadable).
Result<StoredSparseProfile> read_sparse_profile_from_disk(const std::filesystem::path& workdir);

}  // namespace ostrel::git_core::sparse
