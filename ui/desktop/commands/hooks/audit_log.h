// The hook audit log in the run directory, as the application reads and clears it: the file the
// git service appends each hook run to (under the same lock), split by repository.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "ostrel/common/error.h"
#include "ostrel/formats/hook_audit_log.h"

namespace ostrel::desktop::commands::hooks {

// "audit/hooks.jsonl" in the run directory (the folder created, the file not).
Result<std::filesystem::path> hooks_audit_file_path();
// "audit/exports" in the run directory, created.
Result<std::filesystem::path> hooks_export_dir();
// A line's repository is read by ostrel::hook_audit_line_repo_id.

// The log split for a clear: the lines (ends removed, "\r\n" too) of other repositories up to
// the first line that is not UTF-8, and from there on the rest of the file byte for byte, so
// nothing past a damaged line is lost.
struct FilteredAuditLog {
  std::vector<std::string> kept;
  std::string raw_tail;
};
FilteredAuditLog collect_filtered_audit_lines(std::string_view content, std::string_view repo_id);
// Rewrites the log without the repository's lines, as collect_filtered_audit_lines splits it,
// streaming through a temporary file that is fsynced and renamed over the log. The caller holds
// the log's lock.
Result<> rewrite_audit_log_without_repo(const std::filesystem::path& log, std::string_view repo_id);
// The lines of one repository, up to the first line that is not UTF-8.
std::vector<std::string> collect_audit_lines_for_repo(std::string_view content, std::string_view repo_id);

}  // namespace ostrel::desktop::commands::hooks
