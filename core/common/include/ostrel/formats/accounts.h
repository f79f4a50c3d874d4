#pragma once

// The two forge account files in the run directory, which choose the stored credential to use
// for a forge host or provider, and for one remote of one repository. The application writes
// them; every program reads them with the loaders and look-ups below.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "ostrel/common/error.h"

namespace ostrel::formats {

// Values are held exactly as read; no trimming.
struct ForgeAccountPreference {
  std::string provider_id;
  std::string host;
  std::string credential_id;
};

struct RepoRemoteAccountBinding {
  std::string repo_id;
  std::string remote_name;
  std::string provider_id;
  std::string host;
  std::string credential_id;
};

struct ForgeAccountPreferencesFile {
  std::vector<ForgeAccountPreference> accounts;
};

struct RepoRemoteAccountBindingsFile {
  std::vector<RepoRemoteAccountBinding> bindings;
};

// "integrations/<file>.json" in the run directory. They create the run directory, not
// "integrations". Fail with the run directory's error unchanged.
Result<std::filesystem::path> forge_account_preferences_path();
Result<std::filesystem::path> repo_remote_account_bindings_path();

// A missing file loads as an empty list. INTERNAL otherwise: "<path>: <reason>" for a file that
// cannot be read, "invalid forge account preferences: <problem at line, column>" (or "invalid repo
// remote account bindings: ...") for malformed content.
Result<ForgeAccountPreferencesFile> load_forge_account_preferences();
Result<RepoRemoteAccountBindingsFile> load_repo_remote_account_bindings();

// Look-ups scan from the newest (last) record. They return a pointer into `records`, or nullptr.
const std::string* preferred_credential_for_host(const std::vector<ForgeAccountPreference>& records,
                                                 std::string_view host);
const std::string* preferred_credential_for_provider(const std::vector<ForgeAccountPreference>& records,
                                                     std::string_view provider_id);
const RepoRemoteAccountBinding* find_repo_remote_account_binding(const std::vector<RepoRemoteAccountBinding>& records,
                                                                 std::string_view repo_id,
                                                                 std::string_view remote_name);

}  // namespace ostrel::formats
