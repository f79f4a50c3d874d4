// The record of a repository's latest restore point, "rebase/<repo_id>.json" in the run directory
// (its fields and exact bytes in ostrel/formats/restore_point_record.h, since another program reads
// it) and the routines that build, load, save and clear it. Load, save and clear never fail
// towards their callers: an unreadable record is no record.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "context/context.h"
#include "ostrel/formats/restore_point_record.h"

namespace ostrel::git_core::restore {

// The record's fields, words and bytes are shared with the MCP sidecar.
using ostrel::formats::operation_from_word;
using ostrel::formats::operation_word;
using ostrel::formats::parse_restore_point;
using ostrel::formats::RebasePlanSummaryRecord;
using ostrel::formats::reset_mode_word;
using ostrel::formats::ResetModeRecord;
using ostrel::formats::RestorePointOperation;
using ostrel::formats::RestorePointRecord;
using ostrel::formats::serialize_restore_point;

// A fresh record: version 1, created now, not undone, no reset data and no summary.
formats::RestorePointRecord new_restore_point_record(std::string branch_ref, formats::RestorePointOperation operation,
                                                     std::string before_commit, std::string after_commit,
                                                     std::string before_ref, std::string after_ref,
                                                     std::optional<std::string> upstream_ref, bool has_upstream,
                                                     bool reachable_from_upstream,
                                                     formats::RebasePlanSummaryRecord plan);

// Replaces the summary fields.
formats::RestorePointRecord with_surgery_metadata(formats::RestorePointRecord record, std::string kind,
                                                  std::string label, std::optional<std::string> primary_commit,
                                                  std::vector<std::string> affected_commits);

// "<run_dir>/rebase/<repo_id>.json", creating the folder; none when the id is not one file-name
// component or the folder cannot be made (logged).
std::optional<std::filesystem::path> restore_point_record_path(const ServiceContext& ctx, std::string_view repo_id);
std::optional<formats::RestorePointRecord> load_restore_point_record(const ServiceContext& ctx,
                                                                     std::string_view repo_id);
// Written whole through a temporary file and a rename, so no reader ever meets half a record.
void save_restore_point_record(const ServiceContext& ctx, std::string_view repo_id,
                               const formats::RestorePointRecord& record);
void clear_restore_point_record(const ServiceContext& ctx, std::string_view repo_id);

}  // namespace ostrel::git_core::restore
