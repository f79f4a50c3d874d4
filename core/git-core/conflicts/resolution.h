// Ending a stopped merge, cherry-pick, revert or rebase: resolving one conflicted file (our side,
// their side, or a merged text), continuing inside a restore point, or aborting. Paths are
// normalised and never followed through a symbolic link, so nothing outside the working tree is
// written and no pattern stages more than the file named.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "context/context.h"
#include "ostrel/common/error.h"
#include "ostrel/proto/messages.h"

namespace ostrel::git_core::conflicts {

// The checks and work of a file resolution: "path is required", "side is required",
// "merged_content is required for manual resolution", "Invalid conflict path: …",
// "Failed to write resolved file: …", or the runner's text of a failed checkout or add.
Result<> resolve_conflict_file(const ServiceContext& ctx, const std::filesystem::path& repo_path,
                               const gitclient::v1::ResolveConflictFileRequest& req);

// Writes `merged` as the whole file at the normalised path (never through a symbolic link) and
// stages it.
Result<> resolve_conflict_with_content(const ServiceContext& ctx, const std::filesystem::path& repo_path,
                                       std::string_view path, const std::string& merged);

// "git <op> --abort"; "No conflict operation is active." when nothing is in progress.
Result<std::string> abort_conflict_operation(ServiceContext& ctx, const std::filesystem::path& repo_path,
                                             std::string_view repo_id);

// Continues the operation with git inside a restore point whose before-state is the branch tip
// from before the whole operation, so an undo returns there.
Result<std::string> continue_conflict_operation_with_restore_point(ServiceContext& ctx,
                                                                   const std::filesystem::path& repo_path,
                                                                   std::string_view repo_id, std::string_view message);

}  // namespace ostrel::git_core::conflicts
