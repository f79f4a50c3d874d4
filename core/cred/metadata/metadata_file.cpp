#include "metadata/metadata_file.h"

#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>

#include "ostrel/common/atomic_file.h"

namespace ostrel::cred::metadata {
namespace {

using nlohmann::json;

struct BadRecord : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string text_field(const json& v) {
  if (!v.is_string()) throw BadRecord("expected a string");
  return v.get<std::string>();
}

std::int32_t kind_field(const json& v) {
  if (v.is_number_unsigned()) {
    auto n = v.get<std::uint64_t>();
    if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) throw BadRecord("kind out of range");
    return static_cast<std::int32_t>(n);
  }
  if (v.is_number_integer()) {
    auto n = v.get<std::int64_t>();
    if (n < std::numeric_limits<std::int32_t>::min() || n > std::numeric_limits<std::int32_t>::max())
      throw BadRecord("kind out of range");
    return static_cast<std::int32_t>(n);
  }
  throw BadRecord("expected an integer");
}

std::uint64_t time_field(const json& v) {
  if (v.is_number_unsigned()) return v.get<std::uint64_t>();
  if (v.is_number_integer()) {
    auto n = v.get<std::int64_t>();
    if (n < 0) throw BadRecord("time out of range");
    return static_cast<std::uint64_t>(n);
  }
  throw BadRecord("expected an unsigned integer");
}

CredentialMetaRecord record_from_json(const json& obj) {
  if (!obj.is_object()) throw BadRecord("expected an object");
  CredentialMetaRecord r;
  for (const auto& [key, value] : obj.items()) {
    if (key == "id") r.id = text_field(value);
    else if (key == "label") r.label = text_field(value);
    else if (key == "username") r.username = text_field(value);
    else if (key == "kind") r.kind = kind_field(value);
    else if (key == "created_at") r.created_at = time_field(value);
    else if (key == "updated_at") r.updated_at = time_field(value);
    else if (key == "service") r.service = text_field(value);
    else if (key == "host") r.host = text_field(value);
  }
  return r;
}

}  // namespace

std::filesystem::path metadata_path(const std::filesystem::path& run_dir) {
  return run_dir / "credentials" / "metadata.json";
}

std::string serialize_metadata(const std::vector<CredentialMetaRecord>& records) {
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

std::optional<std::vector<CredentialMetaRecord>> parse_metadata(std::string_view text) {
  // The DOM parser keeps the last of repeated keys; the callback sees every key of a record
  // object (depth 2) and refuses a repeat. Values of skipped keys are not examined.
  int depth = 0;
  std::vector<std::set<std::string>> seen;
  auto callback = [&](int /*d*/, json::parse_event_t event, json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start:
      case json::parse_event_t::array_start:
        ++depth;
        if (event == json::parse_event_t::object_start) seen.emplace_back();
        break;
      case json::parse_event_t::object_end:
        --depth;
        seen.pop_back();
        break;
      case json::parse_event_t::array_end: --depth; break;
      case json::parse_event_t::key:
        if (depth == 2 && !seen.back().insert(parsed.get<std::string>()).second) throw BadRecord("duplicate key");
        break;
      case json::parse_event_t::value: break;
    }
    return true;
  };
  try {
    json root = json::parse(text.begin(), text.end(), callback);
    if (!root.is_array()) return std::nullopt;
    std::vector<CredentialMetaRecord> records;
    records.reserve(root.size());
    for (const auto& element : root) records.push_back(record_from_json(element));
    return records;
  } catch (const std::exception&) { return std::nullopt; }
}

std::vector<CredentialMetaRecord> load_metadata(const std::filesystem::path& run_dir) {
  auto text = read_file(metadata_path(run_dir));
  if (!text) return {};
  auto records = parse_metadata(*text);
  return records ? std::move(*records) : std::vector<CredentialMetaRecord>{};
}

void persist_metadata(const std::filesystem::path& run_dir, const std::vector<CredentialMetaRecord>& records) {
  std::string body = serialize_metadata(records);
  // Descriptions sit next to secrets in meaning: owner-only, and never seen half written.
  write_file_atomic(metadata_path(run_dir), body, 0600);
}

}  // namespace ostrel::cred::metadata
