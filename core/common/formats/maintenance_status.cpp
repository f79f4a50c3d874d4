/*
 * Converts maintenance status between JSON text and a MaintenanceStatus. Parsing runs the strict
 * reader and passes its value to the record reader, which also serves callers that already hold a
 * parsed value. Fields are checked in a fixed order and the first problem is returned as an
 * invalid-argument error, so a partly filled status does not reach the caller. Writing emits null
 * for an absent optional, which the reader takes back as absent.
 */
#include "ostrel/formats/maintenance_status.h"

#include "ostrel/common/json_reader.h"
#include "ostrel/formats/record_fields.h"

namespace ostrel::formats {
namespace {

Error status_record_error(std::string text) { return invalid_argument(std::move(text)); }

}  // namespace

Result<MaintenanceStatus> read_maintenance_status_record(const nlohmann::json& v) {
  if (auto e = record_fields::require_object(v, "MaintenanceStatusPayload")) return status_record_error(*e);
  MaintenanceStatus out;
  // A missing key and an explicit null mean the same here, as they do for last_error and
  // in_progress below.
  if (const nlohmann::json* at = record_fields::member(v, "last_run_at"); at && !at->is_null()) {
    std::uint64_t value = 0;
    if (auto e = record_fields::get_unsigned(*at, "last_run_at", value)) return status_record_error(*e);
    out.last_run_at = value;
  }
  const nlohmann::json* tasks = record_fields::member(v, "last_tasks");
  // This key has no absent form: leaving it out is an error, where the optional keys would simply
  // stay unset.
  if (!tasks) return status_record_error(record_fields::missing("last_tasks"));
  if (auto e = record_fields::get_texts(*tasks, "last_tasks", out.last_tasks)) return status_record_error(*e);
  if (const nlohmann::json* err = record_fields::member(v, "last_error"); err && !err->is_null()) {
    std::string value;
    if (auto e = record_fields::get_text(*err, "last_error", value)) return status_record_error(*e);
    out.last_error = std::move(value);
  }
  if (const nlohmann::json* p = record_fields::member(v, "in_progress"); p && !p->is_null()) {
    if (auto e = record_fields::require_object(*p, "MaintenanceProgressPayload")) return status_record_error(*e);
    // Progress is built aside and moved into the result only after its four members have been
    // read, so in_progress is either complete or unset.
    MaintenanceProgress progress;
    const nlohmann::json* task = record_fields::member(*p, "task");
    const nlohmann::json* index = record_fields::member(*p, "index");
    const nlohmann::json* total = record_fields::member(*p, "total");
    const nlohmann::json* started = record_fields::member(*p, "started_at");
    // Each member is tested for presence just before it is read, so with both index and total
    // missing the error names index.
    if (!task) return status_record_error(record_fields::missing("task"));
    if (auto e = record_fields::get_text(*task, "task", progress.task)) return status_record_error(*e);
    if (!index) return status_record_error(record_fields::missing("index"));
    if (auto e = record_fields::get_unsigned(*index, "index", progress.index)) return status_record_error(*e);
    if (!total) return status_record_error(record_fields::missing("total"));
    if (auto e = record_fields::get_unsigned(*total, "total", progress.total)) return status_record_error(*e);
    if (!started) return status_record_error(record_fields::missing("started_at"));
    if (auto e = record_fields::get_unsigned(*started, "started_at", progress.started_at))
      return status_record_error(*e);
    out.in_progress = std::move(progress);
  }
  return out;
}

Result<MaintenanceStatus> parse_maintenance_status(std::string_view text) {
  auto parsed = ostrel::json::parse_strict(text);
  if (!parsed) return status_record_error(parsed.error().message);
  return read_maintenance_status_record(*parsed);
}

std::string serialize_maintenance_status(const MaintenanceStatus& status) {
  nlohmann::ordered_json doc;
  // The ordered document keeps keys in the order of these assignments, so reordering them changes
  // the written text.
  doc["last_run_at"] = status.last_run_at ? nlohmann::ordered_json(*status.last_run_at) : nullptr;
  doc["last_tasks"] = status.last_tasks;
  doc["last_error"] = status.last_error ? nlohmann::ordered_json(*status.last_error) : nullptr;
  if (status.in_progress) {
    nlohmann::ordered_json p;
    p["task"] = status.in_progress->task;
    p["index"] = status.in_progress->index;
    p["total"] = status.in_progress->total;
    p["started_at"] = status.in_progress->started_at;
    doc["in_progress"] = std::move(p);
  } else {
    doc["in_progress"] = nullptr;
  }
  // Indents by two spaces; invalid UTF-8 in a task name or error text is replaced instead of
  // making the write throw.
  return doc.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace ostrel::formats
