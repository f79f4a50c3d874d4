// The hook audit log, "audit/hooks.jsonl" in the run directory: one compact JSON object per line,
// for every repository. git-core appends records and reads them back for the hook service; the
// desktop application exports and clears one repository's lines. The line's struct, its writer
// and both readers live here, so the two programs read every line alike.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel::formats {

// "<run_dir>/<kAuditFolder>/<kHookAuditFile>".
inline constexpr std::string_view kAuditFolder = "audit";
inline constexpr std::string_view kHookAuditFile = "hooks.jsonl";

struct HookAuditRecord {
  std::uint64_t timestamp_unix = 0;
  std::string repo_id;
  std::string event;
  nlohmann::json details;
};

// The compact line of a record (no line feed), keys in the order timestamp_unix, repo_id, event,
// details; text that is not UTF-8 is written with U+FFFD in its place.
std::string hook_audit_line(const HookAuditRecord& record);

// One line as a record, or none when it is not one (strict JSON; missing, repeated or mistyped
// keys). Other keys are skipped.
std::optional<HookAuditRecord> parse_hook_audit_line(std::string_view line);

// The string "repo_id" of a line that is one JSON object, whatever else it holds; nothing
// otherwise. How the application picks a repository's lines to export or clear.
std::optional<std::string> hook_audit_line_repo_id(std::string_view line);

}  // namespace ostrel::formats
