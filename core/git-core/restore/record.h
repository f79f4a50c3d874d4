// The record of a repository's latest restore point, "rebase/<repo_id>.json" in the run directory:
// its fields, its exact file layout (another program reads it) and the routines that load, save and
// clear it. Load, save and clear never fail towards their callers: an unreadable record is no record.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/context.h"

namespace ostrel::git_core::restore {

// The operations that take restore points; their words name the references and fill "operation".
enum class CheckpointOperation { kRebase, kInteractiveRebase, kCherryPick, kRevert, kReset, kMerge };

// "rebase", "interactive_rebase", "cherry_pick", "revert", "reset", "merge".
std::string_view operation_word(CheckpointOperation op);
std::optional<CheckpointOperation> operation_from_word(std::string_view word);

enum class ResetModeRecord { kSoft, kMixed, kHard };
std::string_view reset_mode_word(ResetModeRecord mode);  // "soft", "mixed", "hard"

struct RebasePlanSummaryRecord {
  uint32_t pick_count = 0;
  uint32_t squash_count = 0;
  uint32_t fixup_count = 0;
  uint32_t drop_count = 0;
  uint32_t reword_count = 0;
  bool operator==(const RebasePlanSummaryRecord&) const = default;
};

struct RebaseCheckpointRecord {
  uint32_t version = 1;
  std::string branch_ref;
  CheckpointOperation operation = CheckpointOperation::kRebase;
  std::string before_commit;
  std::string after_commit;
  std::string before_ref;
  std::string after_ref;
  int64_t created_at = 0;
  bool undone = false;
  std::optional<std::string> upstream_ref;
  bool branch_has_upstream = false;
  bool before_commit_reachable_from_upstream = false;
  RebasePlanSummaryRecord plan;
  std::optional<ResetModeRecord> reset_mode;
  std::optional<std::string> before_status_fingerprint;
  std::optional<std::string> after_status_fingerprint;
  std::optional<std::string> surgery_kind;
  std::optional<std::string> surgery_label;
  std::optional<std::string> primary_commit;
  std::vector<std::string> affected_commits;
  bool operator==(const RebaseCheckpointRecord&) const = default;
};

// A fresh record: version 1, created now, not undone, no reset data and no summary.
RebaseCheckpointRecord new_checkpoint_record(std::string branch_ref, CheckpointOperation operation,
                                             std::string before_commit, std::string after_commit,
                                             std::string before_ref, std::string after_ref,
                                             std::optional<std::string> upstream_ref, bool has_upstream,
                                             bool reachable_from_upstream, RebasePlanSummaryRecord plan);

// Replaces the summary fields.
RebaseCheckpointRecord with_surgery_metadata(RebaseCheckpointRecord record, std::string kind, std::string label,
                                             std::optional<std::string> primary_commit,
                                             std::vector<std::string> affected_commits);

// The file's bytes: pretty JSON, the twenty keys in their fixed order, no final newline. None when
// a text cannot be written as JSON (not UTF-8).
std::optional<std::string> serialize_rebase_checkpoint(const RebaseCheckpointRecord& record);
// The record a file holds, or none when the text is not exactly one valid record.
std::optional<RebaseCheckpointRecord> parse_rebase_checkpoint(std::string_view text);

// "<run_dir>/rebase/<repo_id>.json", creating the folder; none when the id is not one file-name
// component or the folder cannot be made (logged).
std::optional<std::filesystem::path> rebase_checkpoint_path(const ServiceContext& g, std::string_view repo_id);
std::optional<RebaseCheckpointRecord> load_rebase_checkpoint(const ServiceContext& g, std::string_view repo_id);
// Written whole through a temporary file and a rename, so no reader ever meets half a record.
void save_rebase_checkpoint(const ServiceContext& g, std::string_view repo_id, const RebaseCheckpointRecord& record);
void clear_rebase_checkpoint(const ServiceContext& g, std::string_view repo_id);

}  // namespace ostrel::git_core::restore
