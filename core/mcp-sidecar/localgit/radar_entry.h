// One repository's line on the fleet radar: where its branch stands against the cached upstream,
// local changes, a paused operation and a predicted merge conflict, classified into one attention
// kind. Reads only: no fetch, no index refresh, no objects written into the repository.
#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ostrel::mcp_sidecar::localgit {

struct FleetRepoInput {
  std::filesystem::path path;
  std::optional<std::string> id;
  std::optional<std::string> label;
};

// Whole milliseconds since `start`, for the radar's timing members (a steady clock: a wall-clock
// step must not make a scan look negative or hours long).
inline std::int64_t elapsed_ms_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

// The 25-member entry; never fails (a path git cannot inspect gives the "unknown" entry).
nlohmann::json fleet_radar_entry(const FleetRepoInput& input);

// Paths that merging `upstream` into `local` would leave conflicted, sorted and unique; none when
// the prediction could not be made. Objects of the trial merge go to a throw-away store.
std::optional<std::vector<std::string>> predict_conflicts(const std::filesystem::path& repo, const std::string& local,
                                                          const std::string& upstream);

}  // namespace ostrel::mcp_sidecar::localgit
