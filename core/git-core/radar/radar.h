// An attention summary of many repositories at once: status, position against the upstream,
// conflicts in progress and predicted, the latest restore point and dirty submodules. Never
// fetches and never changes a repository.
#pragma once

#include <git2.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "context/context.h"
#include "ostrel/common/error.h"
#include "ostrel/proto/messages.h"

namespace ostrel::git_core::radar {

struct ConflictSummary {
  bool active = false;
  uint32_t count = 0;
  std::string operation;  // "Unspecified", "Merge", "CherryPick", "Revert" or "Rebase"
};

struct RestorePointSummary {
  bool can_undo = false;
  bool can_redo = false;
  std::string operation;   // "Rebase", "InteractiveRebase", "CherryPick", "Revert", "Reset", "Merge"
  std::string reset_mode;  // "Soft", "Mixed", "Hard" or ""
};

// What the radar reads from the conflict, restore-point and submodule areas. None means the part
// could not be read: its fields stay empty and nothing is reported.
class RadarSources {
 public:
  virtual ~RadarSources() = default;
  virtual std::optional<ConflictSummary> conflict_state(const std::filesystem::path& repo) const = 0;
  // The paths a merge of `upstream` into HEAD would leave conflicted.
  virtual std::optional<std::vector<std::string>> merge_conflict_paths(git_repository* repo,
                                                                       const std::string& upstream) const = 0;
  virtual std::optional<RestorePointSummary> restore_point(git_repository* repo, std::string_view repo_id) const = 0;
  virtual std::optional<uint32_t> dirty_submodule_count(const std::filesystem::path& repo) const = 0;
};

// Reads the conflict state, the merge prediction (git's own merge of the two trees), the latest
// restore point and the submodules through the service's own areas.
class DefaultRadarSources final : public RadarSources {
 public:
  explicit DefaultRadarSources(ServiceContext& ctx) : ctx_(&ctx) {}
  std::optional<ConflictSummary> conflict_state(const std::filesystem::path& repo) const override;
  std::optional<std::vector<std::string>> merge_conflict_paths(git_repository* repo,
                                                               const std::string& upstream) const override;
  std::optional<RestorePointSummary> restore_point(git_repository* repo, std::string_view repo_id) const override;
  std::optional<uint32_t> dirty_submodule_count(const std::filesystem::path& repo) const override;

 private:
  ServiceContext* ctx_;
};

// 4 for 0, else the smaller of the request and 8.
uint32_t radar_permits(uint32_t max_concurrency);

// One repository's entry; never fails.
gitclient::v1::RepoRadarEntry collect_repo_radar_entry(ServiceContext& ctx, const RadarSources& sources,
                                                       std::string_view repo_id);

// The whole call: entries in request order; INTERNAL when a task ends without a result.
Result<gitclient::v1::RepoRadarResponse> collect_repo_radar(ServiceContext& ctx, const RadarSources& sources,
                                                            const gitclient::v1::RepoRadarRequest& req);

}  // namespace ostrel::git_core::radar
