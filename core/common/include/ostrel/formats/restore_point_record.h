// The restore-point record, "rebase/<repo_id>.json" in the run directory: the latest restore
// point of one repository. git-core writes and reads it (restore/record.h keeps the file's life
// cycle); the MCP sidecar reads it to tell agents about the restore point. Its fields, its exact
// bytes and both ways of reading it live here, so the two programs never drift apart.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::formats {

// The folder of the records in the run directory; each file is "<repo_id>.json".
inline constexpr std::string_view kRestorePointFolder = "rebase";

// The operations that take restore points; their words name the references and fill "operation".
enum class RestorePointOperation { kRebase, kInteractiveRebase, kCherryPick, kRevert, kReset, kMerge };

// "rebase", "interactive_rebase", "cherry_pick", "revert", "reset", "merge".
std::string_view operation_word(RestorePointOperation op);
std::optional<RestorePointOperation> operation_from_word(std::string_view word);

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

struct RestorePointRecord {
  uint32_t version = 1;
  std::string branch_ref;
  RestorePointOperation operation = RestorePointOperation::kRebase;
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
  bool operator==(const RestorePointRecord&) const = default;
};

// The file's bytes: pretty JSON, the twenty keys in their fixed order, no final newline. None when
// a text cannot be written as JSON (not UTF-8).
std::optional<std::string> serialize_restore_point(const RestorePointRecord& record);
// The record a file holds, or none when the text is not exactly one valid record: what git-core
// acts on (undo, redo, purge).
std::optional<RestorePointRecord> parse_restore_point(std::string_view text);

// What the sidecar shows of a record, read key by key so that a record of another version or one
// edited by hand still shows what it holds. A text key whose value is missing or not a text is
// none; `undone` is false unless it is the boolean true; `created_at` is none unless an integer
// that fits int64; `plan` is copied unchanged (null when missing).
struct RestorePointView {
  std::optional<std::string> operation, branch_ref, before_commit, after_commit, before_ref, after_ref, upstream_ref,
      reset_mode;
  std::optional<int64_t> created_at;
  bool undone = false;
  nlohmann::json plan;
};
// None only when the text is not JSON (nesting limited, a repeated key keeps its last value); a
// JSON value that is not an object has none of the keys.
std::optional<RestorePointView> read_restore_point_view(std::string_view text);

}  // namespace ostrel::formats
