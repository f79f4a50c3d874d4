#include "ostrel/common/accounts.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <iterator>
#include <optional>
#include <set>
#include <stdexcept>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

#include "ostrel/common/forge.h"
#include "ostrel/common/run_dir.h"

namespace ostrel {
namespace {

constexpr std::string_view kIntegrationsDir = "integrations";
constexpr std::string_view kPreferencesFile = "forge-account-preferences.json";
constexpr std::string_view kBindingsFile = "repo-remote-account-bindings.json";

// A system_error whose what() is exactly the given text, without the category's message appended.
class DataError : public std::system_error {
 public:
  explicit DataError(const std::string& message)
      : std::system_error(std::make_error_code(std::errc::bad_message)), message_(message) {}
  const char* what() const noexcept override { return message_.what(); }

 private:
  std::runtime_error message_;  // copying it cannot throw
};

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

[[noreturn]] void throw_os_error(int err, const std::filesystem::path& path) {
  throw std::system_error(err, std::system_category(), path.string());
}

// The whole file, or nothing when it does not exist.
std::optional<std::string> read_if_present(const std::filesystem::path& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    if (errno == ENOENT) return std::nullopt;
    throw_os_error(errno, path);
  }
  std::string data;
  char buf[8192];
  for (;;) {
    ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw_os_error(errno, path);
    }
    if (n == 0) return data;
    data.append(buf, static_cast<std::size_t>(n));
  }
}

// Input iterator that counts how many bytes the JSON reader has taken, so that problems found in
// the SAX events can name their line and column like the reader's own syntax errors do.
class CountingIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  CountingIterator(const char* p, std::size_t* consumed) : p_(p), consumed_(consumed) {}
  reference operator*() const { return *p_; }
  CountingIterator& operator++() {
    ++p_;
    ++*consumed_;
    return *this;
  }
  CountingIterator operator++(int) {
    auto copy = *this;
    ++*this;
    return copy;
  }
  bool operator==(const CountingIterator& other) const { return p_ == other.p_; }

 private:
  const char* p_;
  std::size_t* consumed_;
};

template <class Record>
struct Form {
  std::string_view list_key;
  std::vector<std::pair<std::string_view, std::string Record::*>> fields;
};

// Reads {"<list_key>": [ {record}, ... ]} strictly: duplicate keys, missing fields and values of
// the wrong type fail; keys the form does not name are skipped whatever they hold.
template <class Record>
class FormReader : public nlohmann::json_sax<nlohmann::json> {
 public:
  FormReader(const Form<Record>& form, std::string_view text, const std::size_t& consumed)
      : form_(form), text_(text), consumed_(consumed) {}

  std::vector<Record> records;
  std::string error;

  bool null() override { return scalar("null", nullptr); }
  bool boolean(bool) override { return scalar("a boolean", nullptr); }
  bool number_integer(number_integer_t) override { return number(); }
  bool number_unsigned(number_unsigned_t) override { return number(); }
  bool number_float(number_float_t, const string_t&) override { return number(); }
  bool string(string_t& value) override { return scalar("a string", &value); }
  bool binary(binary_t&) override { return scalar("binary data", nullptr); }

  bool start_object(std::size_t) override {
    if (stack_.empty()) return push(Frame::Top);
    switch (stack_.back().frame) {
      case Frame::Top:
        if (at_list_key()) return fail(list_type_problem("an object"));
        return push(Frame::Ignored);
      case Frame::List:
        current_ = Record{};
        seen_.assign(form_.fields.size(), false);
        return push(Frame::Entry);
      case Frame::Entry:
        if (auto field = current_field()) return fail(field_type_problem(*field, "an object"));
        return push(Frame::Ignored);
      case Frame::Ignored:
        return push(Frame::Ignored);
    }
    return false;
  }

  bool key(string_t& name) override {
    auto& level = stack_.back();
    if (!level.keys.insert(name).second) return fail("duplicate key \"" + name + "\"");
    level.key = name;
    return true;
  }

  bool end_object() override {
    if (stack_.back().frame == Frame::Entry) {
      for (std::size_t i = 0; i < form_.fields.size(); ++i) {
        if (!seen_[i]) return fail("missing field \"" + std::string(form_.fields[i].first) + "\"");
      }
      records.push_back(std::move(current_));
    }
    stack_.pop_back();
    return true;
  }

  bool start_array(std::size_t) override {
    if (stack_.empty()) return fail("expected an object, found an array");
    switch (stack_.back().frame) {
      case Frame::Top:
        return push(at_list_key() ? Frame::List : Frame::Ignored);
      case Frame::List:
        return fail("expected a record object, found an array");
      case Frame::Entry:
        if (auto field = current_field()) return fail(field_type_problem(*field, "an array"));
        return push(Frame::Ignored);
      case Frame::Ignored:
        return push(Frame::Ignored);
    }
    return false;
  }

  bool end_array() override {
    stack_.pop_back();
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
    // Drop the library's "[json.exception.parse_error.101] " tag; the rest names problem and place.
    std::string_view what = ex.what();
    if (auto tag_end = what.find("] "); what.starts_with("[json.exception.") && tag_end != what.npos) {
      what.remove_prefix(tag_end + 2);
    }
    // Syntax errors carry their place; the only other kind, a number out of range, gets it added.
    if (what.starts_with("parse error")) {
      error = std::string(what);
      return false;
    }
    number_pending_ = true;
    return fail(std::string(what));
  }

 private:
  enum class Frame { Top, List, Entry, Ignored };
  struct Level {
    Frame frame;
    std::set<std::string> keys;
    std::string key;
  };

  bool push(Frame frame) {
    stack_.push_back(Level{frame, {}, {}});
    return true;
  }

  bool at_list_key() const { return stack_.back().key == form_.list_key; }

  std::optional<std::size_t> current_field() const {
    for (std::size_t i = 0; i < form_.fields.size(); ++i) {
      if (form_.fields[i].first == stack_.back().key) return i;
    }
    return std::nullopt;
  }

  std::string list_type_problem(std::string_view found) const {
    return "\"" + std::string(form_.list_key) + "\" must be an array, found " + std::string(found);
  }

  std::string field_type_problem(std::size_t field, std::string_view found) const {
    return "\"" + std::string(form_.fields[field].first) + "\" must be a string, found " +
           std::string(found);
  }

  bool scalar(std::string_view kind, string_t* text) {
    if (stack_.empty()) return fail("expected an object, found " + std::string(kind));
    switch (stack_.back().frame) {
      case Frame::Top:
        if (at_list_key()) return fail(list_type_problem(kind));
        return true;
      case Frame::List:
        return fail("expected a record object, found " + std::string(kind));
      case Frame::Entry:
        if (auto field = current_field()) {
          if (!text) return fail(field_type_problem(*field, kind));
          current_.*form_.fields[*field].second = std::move(*text);
          seen_[*field] = true;
        }
        return true;
      case Frame::Ignored:
        return true;
    }
    return false;
  }

  bool number() {
    number_pending_ = true;
    bool ok = scalar("a number", nullptr);
    number_pending_ = false;
    return ok;
  }

  bool fail(const std::string& problem) {
    // The reader has taken the offending token; after a number it has also read one byte more.
    std::size_t end = consumed_;
    if (number_pending_ && end > 0 && std::string_view("0123456789+-.eE").find(text_[end - 1]) ==
                                          std::string_view::npos) {
      --end;
    }
    std::size_t line = 1;
    std::size_t line_start = 0;
    for (std::size_t i = 0; i + 1 < end; ++i) {
      if (text_[i] == '\n') {
        ++line;
        line_start = i + 1;
      }
    }
    error = problem + " at line " + std::to_string(line) + ", column " +
            std::to_string(end - line_start);
    return false;
  }

  const Form<Record>& form_;
  std::string_view text_;
  const std::size_t& consumed_;
  std::vector<Level> stack_;
  Record current_;
  std::vector<bool> seen_;
  bool number_pending_ = false;
};

template <class Record>
std::vector<Record> load_form(const std::filesystem::path& path, const Form<Record>& form,
                              std::string_view error_prefix) {
  auto data = read_if_present(path);
  if (!data) return {};
  std::size_t consumed = 0;
  FormReader<Record> reader(form, *data, consumed);
  CountingIterator first(data->data(), &consumed);
  CountingIterator last(data->data() + data->size(), &consumed);
  if (!nlohmann::json::sax_parse(first, last, &reader)) {
    throw DataError(std::string(error_prefix) + reader.error);
  }
  return std::move(reader.records);
}

const Form<ForgeAccountPreference>& preference_form() {
  static const Form<ForgeAccountPreference> form{
      "accounts",
      {{"provider_id", &ForgeAccountPreference::provider_id},
       {"host", &ForgeAccountPreference::host},
       {"credential_id", &ForgeAccountPreference::credential_id}}};
  return form;
}

const Form<RepoRemoteAccountBinding>& binding_form() {
  static const Form<RepoRemoteAccountBinding> form{
      "bindings",
      {{"repo_id", &RepoRemoteAccountBinding::repo_id},
       {"remote_name", &RepoRemoteAccountBinding::remote_name},
       {"provider_id", &RepoRemoteAccountBinding::provider_id},
       {"host", &RepoRemoteAccountBinding::host},
       {"credential_id", &RepoRemoteAccountBinding::credential_id}}};
  return form;
}

bool blank(std::string_view text) { return trim_unicode_white_space(text).empty(); }

}  // namespace

std::filesystem::path forge_account_preferences_path() {
  return ostrel_run_dir() / kIntegrationsDir / kPreferencesFile;
}

std::filesystem::path repo_remote_account_bindings_path() {
  return ostrel_run_dir() / kIntegrationsDir / kBindingsFile;
}

ForgeAccountPreferencesFile load_forge_account_preferences() {
  return {load_form(forge_account_preferences_path(), preference_form(),
                    "invalid forge account preferences: ")};
}

RepoRemoteAccountBindingsFile load_repo_remote_account_bindings() {
  return {load_form(repo_remote_account_bindings_path(), binding_form(),
                    "invalid repo remote account bindings: ")};
}

const std::string* preferred_credential_for_host(const std::vector<ForgeAccountPreference>& records,
                                                 std::string_view host) {
  auto wanted = normalize_forge_host(host);
  if (wanted.empty()) return nullptr;
  for (auto it = records.rbegin(); it != records.rend(); ++it) {
    if (blank(it->credential_id)) continue;
    if (normalize_forge_host(it->host) == wanted) return &it->credential_id;
  }
  return nullptr;
}

const std::string* preferred_credential_for_provider(const std::vector<ForgeAccountPreference>& records,
                                                     std::string_view provider_id) {
  auto wanted = normalize_provider_id(provider_id);
  if (wanted.empty()) return nullptr;
  for (auto it = records.rbegin(); it != records.rend(); ++it) {
    if (blank(it->credential_id)) continue;
    if (normalize_provider_id(it->provider_id) == wanted) return &it->credential_id;
  }
  return nullptr;
}

const RepoRemoteAccountBinding* find_repo_remote_account_binding(
    const std::vector<RepoRemoteAccountBinding>& records, std::string_view repo_id,
    std::string_view remote_name) {
  auto wanted_repo = trim_unicode_white_space(repo_id);
  auto wanted_remote = trim_unicode_white_space(remote_name);
  if (wanted_repo.empty() || wanted_remote.empty()) return nullptr;
  for (auto it = records.rbegin(); it != records.rend(); ++it) {
    if (trim_unicode_white_space(it->repo_id) == wanted_repo &&
        trim_unicode_white_space(it->remote_name) == wanted_remote) {
      return &*it;
    }
  }
  return nullptr;
}

}  // namespace ostrel
