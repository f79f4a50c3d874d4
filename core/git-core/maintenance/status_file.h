// Where the maintenance status file of a repository ("maintenance_status/<id>.json") lies, and
// its loading and saving; its fields and exact bytes are in ostrel/formats/maintenance_status.h,
// since the desktop application reads it directly.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "context/context.h"
#include "ostrel/common/error.h"
#include "ostrel/formats/maintenance_status.h"

namespace ostrel::git_core::maintenance {

// The file's struct, reader and writer are shared with the desktop application.
using MaintenanceProgressEntry = ostrel::formats::MaintenanceProgress;
using MaintenanceStatusFile = ostrel::formats::MaintenanceStatus;
using ostrel::formats::parse_maintenance_status;
using ostrel::formats::serialize_maintenance_status;

std::optional<std::filesystem::path> maintenance_status_path(const ServiceContext& ctx, std::string_view id);

// The stored status; the empty status when there is none or it cannot be read.
MaintenanceStatusFile load_maintenance_status(const ServiceContext& ctx, std::string_view id);
// Writes the whole file atomically; failures are logged as warnings only.
void save_maintenance_status(const ServiceContext& ctx, std::string_view id, const MaintenanceStatusFile& status);

// The system clock in whole Unix seconds (0 before 1970).
uint64_t unix_seconds_now();

}  // namespace ostrel::git_core::maintenance
