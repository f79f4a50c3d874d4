/*
 * Writes a hook audit record as one line of JSON and reads such lines back. The full parser goes
 * through the strict reader and answers none unless all four keys are present with usable values.
 * A second, lighter reader takes only the repository id, so it still answers for lines whose other
 * fields are missing or malformed.
 */
#include "ostrel/formats/hook_audit_log.h"

#include "ostrel/common/json_reader.h"

namespace ostrel::formats {
namespace {

std::string audit_compact(const nlohmann::json& v) {
  // An indent of -1 keeps the output free of line breaks, so a record stays on one line. Bytes
  // that are not valid UTF-8 become U+FFFD instead of making dump throw.
  return v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::string hook_audit_line(const HookAuditRecord& rec) {
  return "{\"timestamp_unix\":" + std::to_string(rec.timestamp_unix) + ",\"repo_id\":" + audit_compact(rec.repo_id) +
         ",\"event\":" + audit_compact(rec.event) + ",\"details\":" + audit_compact(rec.details) + "}";
}

std::optional<HookAuditRecord> parse_hook_audit_line(std::string_view line) {
  auto parsed = ostrel::json::parse_strict(line);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const auto& obj = *parsed;
  auto ts = obj.find("timestamp_unix");
  auto repo = obj.find("repo_id");
  auto event = obj.find("event");
  auto details = obj.find("details");
  if (ts == obj.end() || repo == obj.end() || event == obj.end() || details == obj.end()) return std::nullopt;
  // Accepts 0 and 1700000000 but refuses -1, 5.0 and "5"; the unsigned read below relies on this.
  if (!ts->is_number_unsigned() && !(ts->is_number_integer() && ts->get<std::int64_t>() >= 0)) return std::nullopt;
  if (!repo->is_string() || !event->is_string()) return std::nullopt;
  HookAuditRecord rec;
  rec.timestamp_unix = ts->get<std::uint64_t>();
  rec.repo_id = repo->get<std::string>();
  rec.event = event->get<std::string>();
  rec.details = *details;
  return rec;
}

std::optional<std::string> hook_audit_line_repo_id(std::string_view line) {
  // A repeated key keeps its last value here: the line is only sorted by repository, not read.
  auto value = ostrel::json::parse_limited(line);
  if (!value || !value->is_object()) return std::nullopt;
  auto it = value->find("repo_id");
  if (it == value->end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace ostrel::formats
