// Conflicts: the predicted outcome of a merge, the state of a stopped operation with the three
// sides of each file, and the commands that settle files and continue or abort the operation.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "commands/dispatcher.h"
#include "commands/conflicts/records.h"

namespace ostrel::desktop::commands::conflicts {

// "unknown", "already-up-to-date", ... "unrelated-histories"; "unknown" outside 0 to 5.
std::string conflict_preflight_status_label(std::int32_t status);
// "none", "merge", "cherry-pick", "revert", "rebase"; "none" outside 0 to 4.
std::string conflict_operation_label(std::int32_t operation);
// A side the message left out gives empty texts and timestamp 0.
ConflictRevisionPayload conflict_revision_payload(const gitclient::v1::ConflictRevision* revision);

// 1, 2, 3 for "ours", "theirs", "manual" after trimming; nothing for any other text.
std::optional<std::int32_t> resolution_side_from_text(std::string_view side);

// The commands' handlers, listed in the folder's table.
void preflight(AppState& app, CommandRequest req);
void conflict_state(AppState& app, CommandRequest req);
void resolve_file(AppState& app, CommandRequest req);
void continue_operation(AppState& app, CommandRequest req);
void abort_operation(AppState& app, CommandRequest req);

}  // namespace ostrel::desktop::commands::conflicts
