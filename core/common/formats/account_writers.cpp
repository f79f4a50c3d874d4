/*
 * Turns lists of account preferences and remote bindings into JSON files and edits those lists in
 * memory. The upsert, remove and rename functions change only the vector they are given; the save
 * functions serialize a list and replace its file atomically. The update functions tie these
 * together: under a lock they load the list, let a callback change it and save the result. Edits
 * normalize the new record and compare it with normalized forms of the stored ones, so differences
 * in spacing do not create duplicates.
 */
#include "ostrel/formats/account_writers.h"

#include <algorithm>
#include <optional>
#include <nlohmann/json.hpp>

#include "ostrel/common/atomic_file.h"
#include "ostrel/common/forge.h"
#include "ostrel/common/text.h"

namespace ostrel::formats {
namespace {

using Json = nlohmann::ordered_json;

std::string trimmed(std::string_view s) { return std::string(trim_unicode_white_space(s)); }
// Provider ids compare without regard to ASCII case or outer white space: " GitHub " becomes
// "github".
std::string provider_key(std::string_view s) { return ascii_lower(trim_unicode_white_space(s)); }

// One writer for both record types: fields pairs each JSON key with a pointer to the string member
// that holds its value, and key names the list in the root object.
template <class Record, class Fields>
Result<std::string> serialize(const char* key, const std::vector<Record>& records, const Fields& fields,
                              const char* what) {
  Json list = Json::array();
  for (const auto& r : records) {
    Json o = Json::object();
    // The ordered JSON type keeps insertion order, so the keys appear in the file in the order of
    // the field table.
    for (const auto& [name, member] : fields) o[name] = r.*member;
    list.push_back(std::move(o));
  }
  Json root = Json::object();
  root[key] = std::move(list);
  // dump throws when a string is not valid UTF-8; the exception becomes an error result here
  // instead of leaving the function.
  try {
    return root.dump(2);
  } catch (const nlohmann::json::exception& e) {
    return Error{ErrorCode::kInvalidArgument, std::string("unable to serialize ") + what + ": " + e.what()};
  }
}

// These keys must stay equal to those in preference_form() and binding_form(), since the loader
// fails on a record that lacks one of its fields.
const std::vector<std::pair<const char*, std::string ForgeAccountPreference::*>> kPreferenceFields = {
    {"provider_id", &ForgeAccountPreference::provider_id},
    {"host", &ForgeAccountPreference::host},
    {"credential_id", &ForgeAccountPreference::credential_id}};
const std::vector<std::pair<const char*, std::string RepoRemoteAccountBinding::*>> kBindingFields = {
    {"repo_id", &RepoRemoteAccountBinding::repo_id},
    {"remote_name", &RepoRemoteAccountBinding::remote_name},
    {"provider_id", &RepoRemoteAccountBinding::provider_id},
    {"host", &RepoRemoteAccountBinding::host},
    {"credential_id", &RepoRemoteAccountBinding::credential_id}};

// The text is checked before the path is even asked for, so a list that cannot be serialized
// leaves the existing file untouched.
Result<> save(Result<std::filesystem::path> (*path_of)(), const Result<std::string>& text) {
  if (!text) return text.error();
  auto path = path_of();
  if (!path) return std::move(path).error();
  // Bindings and preferences name credentials: owner-only, like every credentials-adjacent file.
  return write_file_atomic(*path, *text, 0600);
}

}  // namespace

// A serialization failure comes back as an empty string; a valid empty list still gives a JSON
// object, so the two differ.
std::string serialize_forge_account_preferences(const std::vector<ForgeAccountPreference>& records) {
  auto r = serialize("accounts", records, kPreferenceFields, "forge account preferences");
  return r ? *r : std::string();
}

std::string serialize_repo_remote_account_bindings(const std::vector<RepoRemoteAccountBinding>& records) {
  auto r = serialize("bindings", records, kBindingFields, "repo remote account bindings");
  return r ? *r : std::string();
}

Result<> save_forge_account_preferences(const std::vector<ForgeAccountPreference>& records) {
  return save(&forge_account_preferences_path,
              serialize("accounts", records, kPreferenceFields, "forge account preferences"));
}

Result<> save_repo_remote_account_bindings(const std::vector<RepoRemoteAccountBinding>& records) {
  return save(&repo_remote_account_bindings_path,
              serialize("bindings", records, kBindingFields, "repo remote account bindings"));
}

// Replaces every preference for the same provider and host, then appends the new one at the end,
// where the lookups that search from the back find it first. A blank credential_id appends
// nothing, so it clears the preference.
void upsert_forge_account_preference(std::vector<ForgeAccountPreference>& records, ForgeAccountPreference record) {
  record.provider_id = provider_key(record.provider_id);
  record.host = normalize_host_and_port(record.host);
  record.credential_id = trimmed(record.credential_id);
  std::erase_if(records, [&](const ForgeAccountPreference& r) {
    return provider_key(r.provider_id) == record.provider_id && normalize_host_and_port(r.host) == record.host;
  });
  if (!record.credential_id.empty()) records.push_back(std::move(record));
}

// A binding is identified by repository and remote name alone, so a new provider or host replaces
// the old binding instead of joining it.
void upsert_repo_remote_account_binding(std::vector<RepoRemoteAccountBinding>& records,
                                        RepoRemoteAccountBinding record) {
  record.repo_id = trimmed(record.repo_id);
  record.remote_name = trimmed(record.remote_name);
  record.provider_id = provider_key(record.provider_id);
  record.host = normalize_host_and_port(record.host);
  record.credential_id = trimmed(record.credential_id);
  // The old binding goes before the new one is checked, so a record with any blank field acts as a
  // removal.
  remove_repo_remote_account_binding(records, record.repo_id, record.remote_name);
  if (!record.repo_id.empty() && !record.remote_name.empty() && !record.provider_id.empty() && !record.host.empty() &&
      !record.credential_id.empty())
    records.push_back(std::move(record));
}

// Removes all matches, not just one. Names are trimmed on both sides but compared with case, so
// "Origin" and "origin" are different remotes.
void remove_repo_remote_account_binding(std::vector<RepoRemoteAccountBinding>& records, std::string_view repo_id,
                                        std::string_view remote_name) {
  std::string id = trimmed(repo_id), name = trimmed(remote_name);
  std::erase_if(records, [&](const RepoRemoteAccountBinding& r) {
    return trimmed(r.repo_id) == id && trimmed(r.remote_name) == name;
  });
}

void rename_repo_remote_account_binding(std::vector<RepoRemoteAccountBinding>& records, std::string_view repo_id,
                                        std::string_view old_name, std::string_view new_name) {
  const RepoRemoteAccountBinding* found = find_repo_remote_account_binding(records, repo_id, old_name);
  std::optional<RepoRemoteAccountBinding> copy;
  // found points into records, and the removal below moves or destroys elements, so the binding
  // has to be copied first.
  if (found) copy = *found;
  remove_repo_remote_account_binding(records, repo_id, old_name);
  if (copy) {
    copy->remote_name = trimmed(new_name);
    // Going through the upsert also replaces a binding already stored under the new name. With a
    // blank new name nothing is added back, and the binding is gone.
    upsert_repo_remote_account_binding(records, std::move(*copy));
  }
}

std::vector<RepoRemoteAccountBinding> list_repo_remote_account_bindings_for_repo(
    const std::vector<RepoRemoteAccountBinding>& records, std::string_view repo_id) {
  std::vector<RepoRemoteAccountBinding> out;
  std::string id = trimmed(repo_id);
  // A blank id matches nothing, even if the list holds records whose own repo_id is blank.
  if (id.empty()) return out;
  for (const auto& r : records)
    if (trimmed(r.repo_id) == id) out.push_back(r);
  return out;
}

// The lock spans load, change and save, so two threads using the same mutex cannot overwrite each
// other's edits. change runs with the lock held and must not start another update on the same
// list, as std::mutex is not recursive. If loading fails, change is not called and nothing is
// written.
template <class Records, class Load, class Save>
Result<Records> update(std::mutex& mu, Load load, Save save_fn, const std::function<void(Records&)>& change) {
  std::lock_guard lock(mu);
  auto loaded = load();
  if (!loaded) return std::move(loaded).error();
  Records records = std::move(*loaded);
  change(records);
  if (auto r = save_fn(records); !r) return r.error();
  return records;
}

// Preferences and bindings have separate mutexes, so an update of one does not wait for the other.
// A file that does not exist yet loads as an empty list, which lets the first update create it.
Result<std::vector<ForgeAccountPreference>> update_forge_account_preferences(
    AccountFileLocks& locks, const std::function<void(std::vector<ForgeAccountPreference>&)>& change) {
  return update<std::vector<ForgeAccountPreference>>(
      locks.preferences,
      []() -> Result<std::vector<ForgeAccountPreference>> {
        auto file = load_forge_account_preferences();
        if (!file) return std::move(file).error();
        return std::move(file->accounts);
      },
      &save_forge_account_preferences, change);
}

Result<std::vector<RepoRemoteAccountBinding>> update_repo_remote_account_bindings(
    AccountFileLocks& locks, const std::function<void(std::vector<RepoRemoteAccountBinding>&)>& change) {
  return update<std::vector<RepoRemoteAccountBinding>>(
      locks.bindings,
      []() -> Result<std::vector<RepoRemoteAccountBinding>> {
        // The loader returns a struct around the list; only the list is passed on, since that is
        // what change and the save function take.
        auto file = load_repo_remote_account_bindings();
        if (!file) return std::move(file).error();
        return std::move(file->bindings);
      },
      &save_repo_remote_account_bindings, change);
}

}  // namespace ostrel::formats
