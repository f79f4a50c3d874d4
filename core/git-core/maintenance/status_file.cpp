#include "maintenance/status_file.h"

#include <spdlog/spdlog.h>

#include <chrono>
#include <nlohmann/json.hpp>

#include "ostrel/common/atomic_file.h"
#include "ostrel/common/json_reader.h"
#include "repo/registry.h"

namespace ostrel::git_core::maintenance {
namespace {

using Json = nlohmann::json;

Error unreadable(std::string why) { return invalid_argument("unreadable maintenance status: " + std::move(why)); }

// The member `key` of `doc`, or null when absent.
const Json* member(const Json& doc, const char* key) {
  auto it = doc.find(key);
  return it == doc.end() || it->is_null() ? nullptr : &*it;
}

Result<uint64_t> unsigned_member(const Json& doc, const char* key) {
  auto it = doc.find(key);
  if (it == doc.end() || !it->is_number_unsigned()) return unreadable(std::string("\"") + key + "\" must be a number");
  return it->get<uint64_t>();
}

}  // namespace

std::optional<std::filesystem::path> maintenance_status_path(const ServiceContext& g, std::string_view id) {
  return repo::repo_settings_file(g, "maintenance_status", id, ".json");
}

Result<MaintenanceStatusFile> parse_maintenance_status(std::string_view text) {
  auto doc = json::parse_strict(text);
  if (!doc) return std::move(doc).error();
  if (!doc->is_object()) return unreadable("not an object");
  MaintenanceStatusFile status;
  auto tasks = doc->find("last_tasks");
  if (tasks == doc->end() || !tasks->is_array()) return unreadable("\"last_tasks\" must be an array");
  for (const auto& t : *tasks) {
    if (!t.is_string()) return unreadable("\"last_tasks\" must hold strings");
    status.last_tasks.push_back(t.get<std::string>());
  }
  if (const Json* v = member(*doc, "last_run_at")) {
    if (!v->is_number_unsigned()) return unreadable("\"last_run_at\" must be a number");
    status.last_run_at = v->get<uint64_t>();
  }
  if (const Json* v = member(*doc, "last_error")) {
    if (!v->is_string()) return unreadable("\"last_error\" must be a string");
    status.last_error = v->get<std::string>();
  }
  if (const Json* v = member(*doc, "in_progress")) {
    if (!v->is_object()) return unreadable("\"in_progress\" must be an object");
    auto task = v->find("task");
    if (task == v->end() || !task->is_string()) return unreadable("\"task\" must be a string");
    MaintenanceProgressEntry entry;
    entry.task = task->get<std::string>();
    auto index = unsigned_member(*v, "index");
    auto total = unsigned_member(*v, "total");
    auto started = unsigned_member(*v, "started_at");
    if (!index) return std::move(index).error();
    if (!total) return std::move(total).error();
    if (!started) return std::move(started).error();
    entry.index = *index;
    entry.total = *total;
    entry.started_at = *started;
    status.in_progress = std::move(entry);
  }
  return status;
}

std::string serialize_maintenance_status(const MaintenanceStatusFile& status) {
  nlohmann::ordered_json doc;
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
  return doc.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

MaintenanceStatusFile load_maintenance_status(const ServiceContext& g, std::string_view id) {
  auto path = maintenance_status_path(g, id);
  if (!path) return {};
  auto text = read_file(*path);
  if (!text) return {};
  auto status = parse_maintenance_status(*text);
  return status ? std::move(*status) : MaintenanceStatusFile{};
}

void save_maintenance_status(const ServiceContext& g, std::string_view id, const MaintenanceStatusFile& status) {
  auto path = maintenance_status_path(g, id);
  if (!path) return;
  std::error_code ec;
  std::filesystem::create_directories(path->parent_path(), ec);
  if (ec) {
    spdlog::warn("Failed to create maintenance status dir dir={} error={}", path->parent_path().string(), ec.message());
    return;
  }
  try {
    // Whole and atomic: the desktop application reads this file while a run goes on.
    write_file_atomic(*path, serialize_maintenance_status(status), 0644);
  } catch (const std::exception& e) {
    spdlog::warn("Failed to persist maintenance status error={}", e.what());
  }
}

uint64_t unix_seconds_now() {
  auto s = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  return s < 0 ? 0 : static_cast<uint64_t>(s);
}

}  // namespace ostrel::git_core::maintenance
