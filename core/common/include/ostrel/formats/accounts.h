#pragma once

// The two forge account files in the run directory, which choose the stored credential to use
// for a forge host or provider, and for one remote of one repository. The application writes
// them; every program reads them with the loaders and look-ups below.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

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
// "integrations". Throw the run directory's std::system_error unchanged.
std::filesystem::path forge_account_preferences_path();
std::filesystem::path repo_remote_account_bindings_path();

// A missing file loads as an empty list. Other read errors throw std::system_error with the
// operating system's code. Malformed content throws std::system_error with code
// std::errc::bad_message and what() "invalid forge account preferences: <problem at line, column>"
// (or "invalid repo remote account bindings: ...").
ForgeAccountPreferencesFile load_forge_account_preferences();
RepoRemoteAccountBindingsFile load_repo_remote_account_bindings();

// Look-ups scan from the newest (last) record. They return a pointer into `records`, or nullptr.
const std::string* preferred_credential_for_host(const std::vector<ForgeAccountPreference>& records,
                                                 std::string_view host);
const std::string* preferred_credential_for_provider(const std::vector<ForgeAccountPreference>& records,
                                                     std::string_view provider_id);
const RepoRemoteAccountBinding* find_repo_remote_account_binding(const std::vector<RepoRemoteAccountBinding>& records,
                                                                 std::string_view repo_id,
                                                                 std::string_view remote_name);

}  // namespace ostrel::formats
