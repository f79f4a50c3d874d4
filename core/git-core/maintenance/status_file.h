// The maintenance status file of a repository ("maintenance_status/<id>.json"): when maintenance
// last succeeded, with which tasks, the last failure and the task running now. The desktop
// application reads it directly, so its keys and layout are fixed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/context.h"
#include "ostrel/common/error.h"

namespace ostrel::git_core::maintenance {

struct MaintenanceProgressEntry {
  std::string task;
  uint64_t index = 0;  // position in the run's task list, from 0
  uint64_t total = 0;
  uint64_t started_at = 0;  // Unix seconds
  bool operator==(const MaintenanceProgressEntry&) const = default;
};

struct MaintenanceStatusFile {
  std::optional<uint64_t> last_run_at;  // end of the last fully successful run, Unix seconds
  std::vector<std::string> last_tasks;  // tasks of that run, in order
  std::optional<std::string> last_error;
  std::optional<MaintenanceProgressEntry> in_progress;
  bool operator==(const MaintenanceStatusFile&) const = default;
};

std::optional<std::filesystem::path> maintenance_status_path(const ServiceContext& g, std::string_view id);

// "last_tasks" required, the other three optional (null allowed); a duplicate key or a wrong type
// is refused (INVALID_ARGUMENT); unknown keys are skipped.
Result<MaintenanceStatusFile> parse_maintenance_status(std::string_view text);
// Pretty JSON with all four keys, null for the absent values, no final line feed.
std::string serialize_maintenance_status(const MaintenanceStatusFile& status);

// The stored status; the empty status when there is none or it cannot be read.
MaintenanceStatusFile load_maintenance_status(const ServiceContext& g, std::string_view id);
// Writes the whole file atomically; failures are logged as warnings only.
void save_maintenance_status(const ServiceContext& g, std::string_view id, const MaintenanceStatusFile& status);

// The system clock in whole Unix seconds (0 before 1970).
uint64_t unix_seconds_now();

}  // namespace ostrel::git_core::maintenance
