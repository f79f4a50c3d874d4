/*
 * Finds, loads and saves the maintenance status of one repository on a best-effort basis, so
 * trouble with the file never stops a run. Loading and saving share maintenance_status_path; for
 * an id without a path, loading gives the empty status and saving does nothing.
 */
#include "maintenance/status_file.h"

#include <spdlog/spdlog.h>

#include <chrono>

#include "ostrel/common/atomic_file.h"
#include "repo/registry.h"

namespace ostrel::git_core::maintenance {

std::optional<std::filesystem::path> maintenance_status_path(const ServiceContext& ctx, std::string_view id) {
  return repo::repo_settings_file(ctx, formats::kMaintenanceStatusFolder, id, ".json");
}

MaintenanceStatusFile load_maintenance_status(const ServiceContext& ctx, std::string_view id) {
  auto path = maintenance_status_path(ctx, id);
  if (!path) return {};
  auto text = read_file(*path);
  if (!text) return {};
  auto status = formats::parse_maintenance_status(*text);
  return status ? std::move(*status) : MaintenanceStatusFile{};
}

void save_maintenance_status(const ServiceContext& ctx, std::string_view id, const MaintenanceStatusFile& status) {
  auto path = maintenance_status_path(ctx, id);
  if (!path) return;
  std::error_code ec;
  // A directory that already exists is no error here, so ec is set only when the folder could not
  // be made.
  std::filesystem::create_directories(path->parent_path(), ec);
  if (ec) {
    spdlog::warn("Failed to create maintenance status dir dir={} error={}", path->parent_path().string(), ec.message());
    return;
  }
  // Whole and atomic: the desktop application reads this file while a run goes on.
  if (auto written = write_file_atomic(*path, formats::serialize_maintenance_status(status), 0644); !written)
    spdlog::warn("Failed to persist maintenance status error={}", written.error().message);
}

uint64_t unix_seconds_now() {
  auto s =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  // A clock before 1970 gives a negative count, which the cast alone would turn into a huge
  // unsigned number.
  return s < 0 ? 0 : static_cast<uint64_t>(s);
}

}  // namespace ostrel::git_core::maintenance
