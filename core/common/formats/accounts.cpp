/*
 * Loads the two account files and answers lookups on the lists they hold. A load builds the path
 * under the run directory, reads the file and feeds it through a strict JSON reader, whose events
 * FormReader turns into records. A Form describes each file's list key and fields, so both record
 * types share the same parsing code. The lookups work on the loaded lists, search from the back so
 * that the latest entry wins, and return pointers into the caller's vector.
 */
#include "ostrel/formats/accounts.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <optional>
#include <system_error>
#include <utility>

#include "ostrel/common/atomic_file.h"
#include "ostrel/common/forge.h"
#include "ostrel/common/json_reader.h"
#include "ostrel/common/run_dir.h"
#include "ostrel/common/unique_fd.h"

namespace ostrel::formats {
namespace {

constexpr std::string_view kIntegrationsDir = "integrations";
constexpr std::string_view kPreferencesFile = "forge-account-preferences.json";
constexpr std::string_view kBindingsFile = "repo-remote-account-bindings.json";

// The whole file, or nothing when it does not exist.
Result<std::optional<std::string>> read_if_present(const std::filesystem::path& path) {
  std::string data;
  if (int err = read_whole_file(path, data); err != 0) {
    // Only a missing file counts as absent; any other failure, such as denied permission, is
    // reported, so it cannot pass for an empty list.
    if (err == ENOENT) return std::optional<std::string>();
    return internal_error(path.string() + ": " + std::system_category().message(err));
  }
  return std::optional<std::string>(std::move(data));
}

// Ties each JSON key to the string member it fills. The position in fields is also the index into
// the reader's seen_ flags.
template <class Record>
struct Form {
  std::string_view list_key;
  std::vector<std::pair<std::string_view, std::string Record::*>> fields;
};

// Reads {"<list_key>": [ {record}, ... ]}: missing fields and values of the wrong type fail;
// keys the form does not name are skipped whatever they hold. Duplicate keys and positions are
// the strict reader's.
template <class Record>
class FormReader : public json::Events {
 public:
  // The form is kept by reference and must outlive the reader; the forms used here are static.
  explicit FormReader(const Form<Record>& form) : form_(form) {}

  // Grows by one whenever a complete record closes. After a failed parse it may hold the records
  // read so far, so load_form takes it only on success.
  std::vector<Record> records;

  // Handles scalars. As in the other event methods, an empty return means to go on and any other
  // text is the problem to report. For {"accounts": [5]} the top frame is List, so the 5 is
  // refused because a record object belongs there.
  std::string value(nlohmann::json v) override {
    const json::Kind kind = json::kind_of(v);
    const std::string_view found = json::describe(kind);
    if (stack_.empty()) return "expected an object, found " + std::string(found);
    switch (stack_.back().frame) {
      case Frame::Top:
        if (at_list_key()) return list_type_problem(found);
        return {};
      case Frame::List: return "expected a record object, found " + std::string(found);
      case Frame::Entry:
        if (auto field = current_field()) {
          if (kind != json::Kind::String) return field_type_problem(*field, kind);
          // v is this call's own copy, so its string can be moved out; the kind check above
          // guarantees that it holds one.
          current_.*form_.fields[*field].second = std::move(v.get_ref<std::string&>());
          seen_[*field] = true;
        }
        return {};
      case Frame::Ignored: return {};
    }
    return "unexpected value";
  }

  std::string start_object() override {
    if (stack_.empty()) return push(Frame::Top);
    switch (stack_.back().frame) {
      case Frame::Top:
        if (at_list_key()) return list_type_problem("an object");
        return push(Frame::Ignored);
      case Frame::List:
        // current_ was moved from when the previous record closed, and seen_ still carries that
        // record's flags, so both start afresh here.
        current_ = Record{};
        seen_.assign(form_.fields.size(), false);
        return push(Frame::Entry);
      case Frame::Entry:
        if (auto field = current_field()) return field_type_problem(*field, json::Kind::Object);
        // An object under an unknown key gets its own Ignored frame, so in {"extra": {"host":
        // "x"}} the inner host is not taken for the record's field.
        return push(Frame::Ignored);
      case Frame::Ignored: return push(Frame::Ignored);
    }
    return "unexpected object";
  }

  std::string key(std::string name) override {
    // Remembers the key on the innermost level; the value, object or array event that follows
    // looks it up there.
    stack_.back().key = std::move(name);
    return {};
  }

  std::string end_object() override {
    if (stack_.back().frame == Frame::Entry) {
      // A record is complete only if every field of the form was seen; an empty string counts as
      // present. The top object has no such check, so {} loads as no records.
      for (std::size_t i = 0; i < form_.fields.size(); ++i) {
        if (!seen_[i]) return "missing field \"" + std::string(form_.fields[i].first) + "\"";
      }
      records.push_back(std::move(current_));
    }
    stack_.pop_back();
    return {};
  }

  std::string start_array() override {
    if (stack_.empty()) return "expected an object, found an array";
    switch (stack_.back().frame) {
      // Only the array under the list key opens the List frame; arrays under other top-level keys
      // are skipped with all they contain.
      case Frame::Top: return push(at_list_key() ? Frame::List : Frame::Ignored);
      case Frame::List: return "expected a record object, found an array";
      case Frame::Entry:
        if (auto field = current_field()) return field_type_problem(*field, json::Kind::Array);
        return push(Frame::Ignored);
      case Frame::Ignored: return push(Frame::Ignored);
    }
    return "unexpected array";
  }

  std::string end_array() override {
    stack_.pop_back();
    return {};
  }

 private:
  // Where the parser stands: in the root object, in the record list, in one record, or inside
  // something to skip. Whatever opens inside Ignored is Ignored too.
  enum class Frame { Top, List, Entry, Ignored };
  struct Level {
    Frame frame;
    std::string key;
  };

  std::string push(Frame frame) {
    stack_.push_back(Level{frame, {}});
    return {};
  }

  bool at_list_key() const { return stack_.back().key == form_.list_key; }

  // Gives the index of the form field named by the current key, or nothing for a key to skip. It
  // is meaningful only while the top frame is Entry.
  std::optional<std::size_t> current_field() const {
    for (std::size_t i = 0; i < form_.fields.size(); ++i) {
      if (form_.fields[i].first == stack_.back().key) return i;
    }
    return std::nullopt;
  }

  std::string list_type_problem(std::string_view found) const {
    return "\"" + std::string(form_.list_key) + "\" must be an array, found " + std::string(found);
  }

  std::string field_type_problem(std::size_t field, json::Kind found) const {
    return json::type_problem(form_.fields[field].first, "a string", found);
  }

  const Form<Record>& form_;
  std::vector<Level> stack_;
  Record current_;
  // One flag per form field, for the record being read.
  std::vector<bool> seen_;
};

// A missing file gives an empty list, while an unusable path, a read failure or invalid content
// gives an error. The prefix goes only on content errors, to say which kind of file was being
// parsed.
template <class Record>
Result<std::vector<Record>> load_form(const Result<std::filesystem::path>& path, const Form<Record>& form,
                                      std::string_view error_prefix) {
  if (!path) return path.error();
  auto data = read_if_present(*path);
  if (!data) return std::move(data).error();
  if (!*data) return std::vector<Record>();
  FormReader<Record> reader(form);
  if (auto r = json::read_strict(**data, reader); !r)
    return internal_error(std::string(error_prefix) + r.error().message);
  return std::move(reader.records);
}

// Built on the first call and kept for the life of the program, so the reference held by a reader
// stays valid.
const Form<ForgeAccountPreference>& preference_form() {
  static const Form<ForgeAccountPreference> form{"accounts",
                                                 {{"provider_id", &ForgeAccountPreference::provider_id},
                                                  {"host", &ForgeAccountPreference::host},
                                                  {"credential_id", &ForgeAccountPreference::credential_id}}};
  return form;
}

const Form<RepoRemoteAccountBinding>& binding_form() {
  static const Form<RepoRemoteAccountBinding> form{"bindings",
                                                   {{"repo_id", &RepoRemoteAccountBinding::repo_id},
                                                    {"remote_name", &RepoRemoteAccountBinding::remote_name},
                                                    {"provider_id", &RepoRemoteAccountBinding::provider_id},
                                                    {"host", &RepoRemoteAccountBinding::host},
                                                    {"credential_id", &RepoRemoteAccountBinding::credential_id}}};
  return form;
}

}  // namespace

namespace {

// Only composes the path; it neither creates the directory nor checks that the file exists.
Result<std::filesystem::path> integrations_file(std::string_view name) {
  auto run = ostrel_run_dir();
  if (!run) return std::move(run).error();
  return *run / kIntegrationsDir / name;
}

}  // namespace

Result<std::filesystem::path> forge_account_preferences_path() { return integrations_file(kPreferencesFile); }

Result<std::filesystem::path> repo_remote_account_bindings_path() { return integrations_file(kBindingsFile); }

Result<ForgeAccountPreferencesFile> load_forge_account_preferences() {
  auto records = load_form(forge_account_preferences_path(), preference_form(), "invalid forge account preferences: ");
  if (!records) return std::move(records).error();
  return ForgeAccountPreferencesFile{std::move(*records)};
}

Result<RepoRemoteAccountBindingsFile> load_repo_remote_account_bindings() {
  auto records =
      load_form(repo_remote_account_bindings_path(), binding_form(), "invalid repo remote account bindings: ");
  if (!records) return std::move(records).error();
  return RepoRemoteAccountBindingsFile{std::move(*records)};
}

// Returns a pointer into records, valid only until the vector changes, or null when the host is
// blank or has no match.
const std::string* preferred_credential_for_host(const std::vector<ForgeAccountPreference>& records,
                                                 std::string_view host) {
  auto wanted = normalize_host_and_port(host);
  if (wanted.empty()) return nullptr;
  for (auto it = records.rbegin(); it != records.rend(); ++it) {
    // Entries without a credential are passed over, not treated as an answer: if the last entry
    // for a host is blank, an earlier one with a credential is returned.
    if (is_blank(it->credential_id)) continue;
    if (normalize_host_and_port(it->host) == wanted) return &it->credential_id;
  }
  return nullptr;
}

// Looks at the provider alone, so with preferences for several hosts of one provider the last one
// with a credential wins, whatever its host.
const std::string* preferred_credential_for_provider(const std::vector<ForgeAccountPreference>& records,
                                                     std::string_view provider_id) {
  auto wanted = normalize_provider_id(provider_id);
  if (wanted.empty()) return nullptr;
  for (auto it = records.rbegin(); it != records.rend(); ++it) {
    if (is_blank(it->credential_id)) continue;
    if (normalize_provider_id(it->provider_id) == wanted) return &it->credential_id;
  }
  return nullptr;
}

// Unlike the preference lookups, this returns the match whatever its credential_id holds. The
// pointer leads into records, so callers copy the binding before they edit the list.
const RepoRemoteAccountBinding* find_repo_remote_account_binding(const std::vector<RepoRemoteAccountBinding>& records,
                                                                 std::string_view repo_id,
                                                                 std::string_view remote_name) {
  auto wanted_repo = trim_unicode_white_space(repo_id);
  auto wanted_remote = trim_unicode_white_space(remote_name);
  // Without this, blank arguments would match stored records whose own names are blank.
  if (wanted_repo.empty() || wanted_remote.empty()) return nullptr;
  for (auto it = records.rbegin(); it != records.rend(); ++it) {
    if (trim_unicode_white_space(it->repo_id) == wanted_repo &&
        trim_unicode_white_space(it->remote_name) == wanted_remote) {
      return &*it;
    }
  }
  return nullptr;
}

}  // namespace ostrel::formats
