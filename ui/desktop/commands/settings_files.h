// The application's own files in the run directory: the interface's per-repository settings
// (partial-clone settings, saved sparse profiles) and the maintenance status git-core writes
// (the hook audit log is hooks/audit_log.h's). Every rewrite is whole-file-and-rename under a lock beside
// the file, so a crash or an overlapping save never leaves half a file or loses a change.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/answer.h"
#include "commands/bridge.h"
#include "commands/maintenance/records.h"
#include "commands/partial/records.h"
#include "commands/sparse/records.h"
#include "ostrel/common/error.h"
#include "ostrel/common/file_lock.h"
#include "ostrel/common/text.h"

namespace ostrel::desktop::commands {

// Refused before anything is touched: an id that is not one plain file name.
inline constexpr std::string_view kRepoIdNotFileName = "Repository id must be a single file name";

// The lock every writer of a shared settings or log file takes (git-core's audit appender too).
using ostrel::FileLock;

// The whole file's bytes, or the system's text.
Result<std::string> read_whole_file(const std::filesystem::path& file);
// The same, refused when it is not UTF-8 text.
Result<std::string> read_text_file(const std::filesystem::path& file);

// ---- record readers (shared by the files and the command arguments) -------------------------

// The settings files' form of a record: an object, its problems naming their keys.
constexpr ReadRules settings_file_rules(std::string_view name) {
  return ReadRules{.name = name, .key_in_problem = true};
}

// Object readers with the frame's texts: "missing field `fetch_now`", "invalid type: ...".
Result<partial::PartialUiConfig> read_partial_ui_config(const Json& value);
// A file's text: strict JSON (duplicate keys refused, positions named) then the record.
Result<partial::PartialUiConfig> parse_partial_ui_config(std::string_view text);
Result<std::vector<sparse::UiSparseProfilePayload>> parse_ui_sparse_profiles(std::string_view text);

// Stable sort by the names' lower-case forms, compared byte by byte.
void sort_profiles_by_name(std::vector<sparse::UiSparseProfilePayload>& profiles);

// ---- settings files ------------------------------------------------------------------------

Result<std::filesystem::path> partial_config_path(std::string_view repo_id);
Result<std::optional<partial::PartialUiConfig>> read_partial_config(std::string_view repo_id);
Result<> persist_partial_config(std::string_view repo_id, const partial::PartialUiConfig& config);

Result<std::filesystem::path> ui_sparse_profiles_path(std::string_view repo_id);
Result<std::vector<sparse::UiSparseProfilePayload>> read_ui_sparse_profiles(std::string_view repo_id);
Result<> persist_ui_sparse_profile(std::string_view repo_id, const sparse::UiSparseProfilePayload& profile);
Result<> delete_ui_sparse_profile(std::string_view repo_id, std::string_view name);

Result<std::optional<MaintenanceStatusPayload>> read_maintenance_status(std::string_view repo_id);

// Answers the "repoId" argument's record that `read` finds in its settings file (one of the
// readers above with an optional record): null when no repository is named or none is kept.
template <class Read>
void answer_repo_record(CommandRequest& req, Read&& read) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_id, args.text("repoId"), req);
  if (is_blank(*repo_id)) return req.responder.ok(nullptr);
  auto record = read(*repo_id);
  if (!record) return req.responder.fail(failure_of(record.error()));
  req.responder.ok(*record ? to_json(**record) : Json(nullptr));
}

}  // namespace ostrel::desktop::commands
