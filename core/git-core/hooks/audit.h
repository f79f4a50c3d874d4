// The hook audit log: one JSON object per line in "audit/hooks.jsonl" of the run directory,
// shared by every repository. The service only appends; the application may rewrite the file
// (clearing one repository) under the same advisory lock.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ostrel/formats/hook_audit_log.h"

namespace ostrel::git_core::hooks {

// A line's record, writer and reader are shared with the desktop application.
using AuditRecord = ostrel::formats::HookAuditRecord;

// "<run_dir>/audit/<file_name>", or none without a run directory. Creates nothing.
std::optional<std::filesystem::path> audit_path(const std::filesystem::path& run_dir, std::string_view file_name);

// The lock file beside the log: appenders and the application's rewrite hold it (flock, exclusive).
std::filesystem::path audit_lock_path(const std::filesystem::path& log);

// Appends a record stamped now. Never fails: failures are logged and the record is lost.
void record(const std::filesystem::path& run_dir, std::string_view repo_id, std::string_view event,
            const nlohmann::json& details);

// Appends one line under the lock. Never fails: failures are logged.
void append_audit_line(const std::filesystem::path& log, std::string_view line);

// The newest `limit` records of `repo_id`, oldest first (stable by timestamp). A line that is not
// UTF-8 is skipped like any other unreadable line; a missing file gives none.
std::vector<AuditRecord> read(const std::filesystem::path& run_dir, std::string_view repo_id, std::size_t limit);

}  // namespace ostrel::git_core::hooks
