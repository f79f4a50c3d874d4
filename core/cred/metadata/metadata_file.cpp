/*
 * Turns credential records into JSON text and back, and moves that text to and from disk. Reading
 * passes the text through MetadataReader, which builds the JSON tree and catches repeated keys on
 * the way, then goes record by record and field by field through typed readers; the first problem
 * stops the parse. Writing takes the whole record list and replaces the file. The functions share
 * no state, so the caller must keep two writers from replacing each other's list.
 */
#include "metadata/metadata_file.h"

#include <spdlog/spdlog.h>

#include <cerrno>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <system_error>

#include "ostrel/common/atomic_file.h"
#include "ostrel/common/json_reader.h"

namespace ostrel::cred::metadata {
namespace {

using nlohmann::json;

// A field that cannot be read: its problem, e.g. "\"kind\" must be an integer, found a string".
Error bad_field(std::string_view key, std::string_view expected, const json& v) {
  return invalid_argument(ostrel::json::type_problem(key, expected, ostrel::json::kind_of(v)));
}
Error out_of_range(std::string_view key) { return invalid_argument("\"" + std::string(key) + "\" is out of range"); }

Result<std::string> text_field(std::string_view key, const json& v) {
  if (!v.is_string()) return bad_field(key, "a string", v);
  return v.get<std::string>();
}

// Checks only that the number fits 32 bits: a kind the service does not know, such as 9, is kept
// and written back unchanged.
Result<std::int32_t> kind_field(std::string_view key, const json& v) {
  // Unsigned must be tested first, because is_number_integer is true for unsigned values too.
  // 3000000000 is above 2147483647 and is refused here rather than wrapped by the cast.
  if (v.is_number_unsigned()) {
    auto n = v.get<std::uint64_t>();
    if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return out_of_range(key);
    return static_cast<std::int32_t>(n);
  }
  if (v.is_number_integer()) {
    auto n = v.get<std::int64_t>();
    if (n < std::numeric_limits<std::int32_t>::min() || n > std::numeric_limits<std::int32_t>::max())
      return out_of_range(key);
    return static_cast<std::int32_t>(n);
  }
  return bad_field(key, "an integer", v);
}

Result<std::uint64_t> time_field(std::string_view key, const json& v) {
  if (v.is_number_unsigned()) return v.get<std::uint64_t>();
  // Reached only by values held as signed: -1 is reported as out of range, not as a wrong type,
  // while 1.5 falls through to the type error.
  if (v.is_number_integer()) {
    if (v.get<std::int64_t>() < 0) return out_of_range(key);
    return static_cast<std::uint64_t>(v.get<std::int64_t>());
  }
  return bad_field(key, "an unsigned integer", v);
}

template <class T>
Result<> read_into(T& field, Result<T> read) {
  if (!read) return std::move(read).error();
  field = std::move(*read);
  return success();
}

Result<> read_field(CredentialMetaRecord& r, const std::string& key, const json& value) {
  if (key == "id") return read_into(r.id, text_field(key, value));
  if (key == "label") return read_into(r.label, text_field(key, value));
  if (key == "username") return read_into(r.username, text_field(key, value));
  if (key == "kind") return read_into(r.kind, kind_field(key, value));
  if (key == "created_at") return read_into(r.created_at, time_field(key, value));
  if (key == "updated_at") return read_into(r.updated_at, time_field(key, value));
  if (key == "service") return read_into(r.service, text_field(key, value));
  if (key == "host") return read_into(r.host, text_field(key, value));
  // Unknown keys are accepted but not kept, so the next persist_metadata drops them from the file.
  return success();
}

Result<CredentialMetaRecord> record_from_json(const json& obj) {
  if (!obj.is_object())
    return invalid_argument("must be an object, found " +
                            std::string(ostrel::json::describe(ostrel::json::kind_of(obj))));
  CredentialMetaRecord r;
  // nlohmann::json iterates its keys in sorted order, so if both "kind" and "host" are bad, the
  // error names "host".
  for (const auto& [key, value] : obj.items()) {
    if (auto read = read_field(r, key, value); !read) return std::move(read).error();
  }
  return r;
}

// The file as a value, refusing a key given twice within one record; keys of other objects
// (values of keys the records do not know) may repeat.
class MetadataReader : public ostrel::json::DocumentBuilder {
 public:
  using Base = ostrel::json::DocumentBuilder;

  std::string start_object() override {
    // Read before the base class opens the object, so depth 1 means directly inside the root
    // array: a new record begins and the keys of the previous one are forgotten.
    if (depth() == 1) {
      ++record_;
      keys_.clear();
    }
    return Base::start_object();
  }
  std::string key(std::string name) override {
    // Has to be caught while parsing, since the finished tree holds one value per key. In
    // [{"x":{"a":1,"a":2}}] the inner keys sit at depth 3 and pass.
    if (depth() == 2 && !keys_.insert(name).second)
      return "record " + std::to_string(record_) + ": duplicate key \"" + name + "\"";
    return Base::key(std::move(name));
  }

 private:
  std::size_t record_ = 0;
  std::set<std::string> keys_;
};

}  // namespace

std::filesystem::path metadata_path(const std::filesystem::path& run_dir) {
  return run_dir / "credentials" / "metadata.json";
}

std::string serialize_metadata(const std::vector<CredentialMetaRecord>& records) {
  // ordered_json keeps insertion order, where plain json would sort the keys. Starting from
  // array() makes an empty list print as [] rather than null.
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const auto& r : records) {
    nlohmann::ordered_json o;
    o["id"] = r.id;
    o["label"] = r.label;
    o["username"] = r.username;
    o["kind"] = r.kind;
    o["created_at"] = r.created_at;
    o["updated_at"] = r.updated_at;
    o["service"] = r.service;
    o["host"] = r.host;
    out.push_back(std::move(o));
  }
  return out.dump(2);
}

Result<std::vector<CredentialMetaRecord>> parse_metadata(std::string_view text) {
  MetadataReader reader;
  if (auto read = ostrel::json::read_limited(text, reader); !read) return std::move(read).error();
  const json& root = reader.root;
  if (!root.is_array())
    return invalid_argument("the file must be an array, found " +
                            std::string(ostrel::json::describe(ostrel::json::kind_of(root))));
  std::vector<CredentialMetaRecord> records;
  records.reserve(root.size());
  for (const auto& element : root) {
    auto r = record_from_json(element);
    // records holds only those already read, so after two good ones the message starts with
    // "record 3: ".
    if (!r) return invalid_argument("record " + std::to_string(records.size() + 1) + ": " + r.error().message);
    records.push_back(std::move(*r));
  }
  return records;
}

std::vector<CredentialMetaRecord> load_metadata(const std::filesystem::path& run_dir) {
  const auto path = metadata_path(run_dir);
  std::string text;
  if (int err = read_whole_file(path, text); err != 0) {
    // A missing file is the normal state before the first save, so it stays out of the log.
    if (err != ENOENT)
      spdlog::warn("Credential metadata unreadable; listing none path={} error={}", path.string(),
                   std::error_code(err, std::generic_category()).message());
    return {};
  }
  auto records = parse_metadata(text);
  if (!records) {
    spdlog::warn("Credential metadata unreadable; listing none path={} error={}", path.string(),
                 records.error().message);
    return {};
  }
  return std::move(*records);
}

Result<> persist_metadata(const std::filesystem::path& run_dir, const std::vector<CredentialMetaRecord>& records) {
  std::string body = serialize_metadata(records);
  // Descriptions sit next to secrets in meaning: owner-only, and never seen half written.
  return write_file_atomic(metadata_path(run_dir), body, 0600);
}

}  // namespace ostrel::cred::metadata
