// The record of one repository on the radar.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/record.h"

namespace ostrel::desktop::commands::status {

// One radar entry on its way from the service's reply to the interface: map_repo_radar_payload
// fills it, and fields() gives the keys it is written under. A new member needs a line in both
// places, or it compiles and still never reaches the interface.
struct RepoRadarEntryPayload {
  // Unset when the reply's entry names no repository. The other members have plain values, so a
  // missing one looks the same as a zero, false or empty one.
  std::optional<std::string> repo_id;
  std::string head_ref;
  std::uint32_t change_count = 0;
  bool dirty = false;
  std::uint32_t ahead = 0;
  std::uint32_t behind = 0;
  std::string upstream;
  // Taken from the reply as its own flag, not worked out from whether `upstream` is empty.
  bool has_upstream = false;
  std::string error;
  std::uint64_t elapsed_ms = 0;
  bool conflict_active = false;
  std::uint32_t conflict_count = 0;
  std::string conflict_operation;
  bool checkpoint_available = false;
  bool checkpoint_can_undo = false;
  bool checkpoint_can_redo = false;
  std::string checkpoint_operation;
  std::string checkpoint_reset_mode;
  std::uint32_t submodule_dirty_count = 0;
  bool potential_conflict_active = false;
  std::uint32_t potential_conflict_count = 0;
  std::string potential_conflict_target;
  // potential_conflict_count is copied from the reply and not counted from this list, so code here
  // must not assume that the two agree.
  std::vector<std::string> potential_conflict_paths;
  // The keys are the member names in snake case, unlike the camel-case keys of the status answers,
  // and changing one changes what the interface receives. repo_id is listed with field, not with
  // omitted_when_absent as the optional members of StatusChangePayload are.
  static constexpr auto fields() {
    using R = RepoRadarEntryPayload;
    return std::tuple{field("repo_id", &R::repo_id),
                      field("head_ref", &R::head_ref),
                      field("change_count", &R::change_count),
                      field("dirty", &R::dirty),
                      field("ahead", &R::ahead),
                      field("behind", &R::behind),
                      field("upstream", &R::upstream),
                      field("has_upstream", &R::has_upstream),
                      field("error", &R::error),
                      field("elapsed_ms", &R::elapsed_ms),
                      field("conflict_active", &R::conflict_active),
                      field("conflict_count", &R::conflict_count),
                      field("conflict_operation", &R::conflict_operation),
                      field("checkpoint_available", &R::checkpoint_available),
                      field("checkpoint_can_undo", &R::checkpoint_can_undo),
                      field("checkpoint_can_redo", &R::checkpoint_can_redo),
                      field("checkpoint_operation", &R::checkpoint_operation),
                      field("checkpoint_reset_mode", &R::checkpoint_reset_mode),
                      field("submodule_dirty_count", &R::submodule_dirty_count),
                      field("potential_conflict_active", &R::potential_conflict_active),
                      field("potential_conflict_count", &R::potential_conflict_count),
                      field("potential_conflict_target", &R::potential_conflict_target),
                      field("potential_conflict_paths", &R::potential_conflict_paths)};
  }
};

}  // namespace ostrel::desktop::commands::status
