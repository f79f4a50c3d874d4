// Undo and redo of the latest restore point, and the answer that describes it. Reset restore
// points are restored by re-running the recorded reset after comparing the status fingerprint;
// every other one moves the branch back or forward with the index and work tree.
#pragma once

#include <git2.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "context/context.h"
#include "ostrel/common/error.h"
#include "ostrel/proto/messages.h"
#include "restore/record.h"

namespace ostrel::git_core::restore {

// The record as the protocol sends it, with whether undo and redo are possible right now.
// `current_fingerprint`: the status fingerprint a caller has just taken of this same state, so
// that a large work tree is not walked a second time for the same answer.
gitclient::v1::RebaseCheckpoint restore_point_message(
    ServiceContext& ctx, git_repository* repo, const formats::RestorePointRecord& record,
    const std::optional<std::string>& current_fingerprint = std::nullopt);

// No operation in progress and no meaningful tracked change; untracked files never block.
Result<> ensure_ready_to_restore(ServiceContext& ctx, git_repository* repo);

Result<gitclient::v1::RebaseCheckpoint> apply_reset_restore_point(ServiceContext& ctx,
                                                                  const std::filesystem::path& path,
                                                                  std::string_view repo_id,
                                                                  formats::RestorePointRecord record, bool undo);

// The latest restore point of the repository, absent when there is no readable one.
Result<> latest_restore_point(ServiceContext& ctx, const std::filesystem::path& path, std::string_view repo_id,
                              gitclient::v1::GetLatestRebaseCheckpointResponse* out);

// Undo (`undo` true) or redo the latest restore point.
Result<> apply_latest_restore_point(ServiceContext& ctx, const std::filesystem::path& path, std::string_view repo_id,
                                    bool undo, gitclient::v1::RebaseCheckpointResponse* out);

}  // namespace ostrel::git_core::restore
