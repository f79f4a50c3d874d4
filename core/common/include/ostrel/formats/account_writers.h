// The writers of the two forge account files (only the application writes them; every program
// reads them through accounts.h): list edits, whole-file saves, and a load-change-save that one
// lock per file serialises, so concurrent commands never lose each other's change.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "ostrel/common/error.h"
#include "ostrel/formats/accounts.h"

namespace ostrel::formats {

// The stored form: indented JSON (two spaces), keys in record order, no final line break.
std::string serialize_forge_account_preferences(const std::vector<ForgeAccountPreference>& records);
std::string serialize_repo_remote_account_bindings(const std::vector<RepoRemoteAccountBinding>& records);

// Writes the whole file atomically with mode 0600, creating "integrations" when missing. The
// error carries the system's text (or the run directory's).
Result<> save_forge_account_preferences(const std::vector<ForgeAccountPreference>& records);
Result<> save_repo_remote_account_bindings(const std::vector<RepoRemoteAccountBinding>& records);

// Replaces the provider and host's default (trimmed, lower-cased provider; normalised host); an
// empty credential id only removes it.
void upsert_forge_account_preference(std::vector<ForgeAccountPreference>& records, ForgeAccountPreference record);

// Replaces the remote's binding; a record with any field empty after trimming only removes it.
void upsert_repo_remote_account_binding(std::vector<RepoRemoteAccountBinding>& records,
                                        RepoRemoteAccountBinding record);
void remove_repo_remote_account_binding(std::vector<RepoRemoteAccountBinding>& records, std::string_view repo_id,
                                        std::string_view remote_name);
void rename_repo_remote_account_binding(std::vector<RepoRemoteAccountBinding>& records, std::string_view repo_id,
                                        std::string_view old_name, std::string_view new_name);
std::vector<RepoRemoteAccountBinding> list_repo_remote_account_bindings_for_repo(
    const std::vector<RepoRemoteAccountBinding>& records, std::string_view repo_id);

// One lock per account file for the whole process: every load-change-save takes it.
struct AccountFileLocks {
  std::mutex preferences;
  std::mutex bindings;
};

// Loads the file, applies `change` and saves it, under the file's lock; the saved list. A file
// that cannot be read is reported, never replaced.
Result<std::vector<ForgeAccountPreference>> update_forge_account_preferences(
    AccountFileLocks& locks, const std::function<void(std::vector<ForgeAccountPreference>&)>& change);
Result<std::vector<RepoRemoteAccountBinding>> update_repo_remote_account_bindings(
    AccountFileLocks& locks, const std::function<void(std::vector<RepoRemoteAccountBinding>&)>& change);

}  // namespace ostrel::formats
