// The maintenance status file of a repository, "maintenance_status/<repo_id>.json" in the run
// directory: when maintenance last succeeded, with which tasks, the last failure and the task
// running now. git-core writes it at every step of a run; the desktop application reads it to
// show the run. One struct, one reader and one writer, so the two programs never disagree on it.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ostrel/common/error.h"

namespace ostrel::formats {

// The folder of the status files in the run directory; each file is "<repo_id>.json".
inline constexpr std::string_view kMaintenanceStatusFolder = "maintenance_status";

struct MaintenanceProgress {
  std::string task;
  std::uint32_t index = 0;  // position in the run's task list, from 0
  std::uint32_t total = 0;
  std::uint64_t started_at = 0;  // Unix seconds
  bool operator==(const MaintenanceProgress&) const = default;
};

struct MaintenanceStatus {
  std::optional<std::uint64_t> last_run_at;  // end of the last fully successful run, Unix seconds
  std::vector<std::string> last_tasks;       // tasks of that run, in order
  std::optional<std::string> last_error;
  std::optional<MaintenanceProgress> in_progress;
  bool operator==(const MaintenanceStatus&) const = default;
};

// "last_tasks" required, the other three optional (null allowed); unknown keys are skipped.
// INVALID_ARGUMENT with the application's record texts: "missing field `last_tasks`",
// "invalid type: string \"5\", expected u64 for key `last_run_at`", "invalid value: integer
// `-1`, expected u64 for key `last_run_at`", "invalid type: sequence, expected struct
// MaintenanceStatusPayload", ...
Result<MaintenanceStatus> read_maintenance_status_record(const nlohmann::json& value);
// A file's text: strict JSON (a duplicate key refused, problems placed) and then the record.
Result<MaintenanceStatus> parse_maintenance_status(std::string_view text);
// The file's bytes: pretty JSON with all four keys in their fixed order, null for the absent
// values, no final line feed; text that is not UTF-8 is written with U+FFFD in its place.
std::string serialize_maintenance_status(const MaintenanceStatus& status);

}  // namespace ostrel::formats
