#include "hooks/audit.h"

#include <fcntl.h>
#include <spdlog/spdlog.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <system_error>

#include "ostrel/common/atomic_file.h"
#include "ostrel/common/file_lock.h"
#include "ostrel/base/utf8.h"

namespace fs = std::filesystem;

namespace ostrel::git_core::hooks {

std::optional<fs::path> audit_path(const fs::path& run_dir, std::string_view file_name) {
  if (run_dir.empty()) return std::nullopt;
  return run_dir / formats::kAuditFolder / file_name;
}

fs::path audit_lock_path(const fs::path& log) { return FileLock::lock_path(log); }

void append_audit_line(const fs::path& log, std::string_view line) {
  std::error_code ec;
  fs::create_directories(log.parent_path(), ec);
  if (ec) {
    spdlog::warn("Failed to create audit directory error={}", ec.message());
    return;
  }
  // A lost lock must not lose the record: the append goes ahead without it.
  auto lock = FileLock::acquire(log);
  // The audit never stops the hook run it records; a lost line is logged instead.
  if (auto appended = append_line(log, line); !appended)
    spdlog::warn("Failed to append audit entry path={} error={}", log.string(), appended.error().message);
}

void record(const fs::path& run_dir, std::string_view repo_id, std::string_view event, const nlohmann::json& details) {
  auto path = audit_path(run_dir, formats::kHookAuditFile);
  if (!path) return;
  auto since = std::chrono::system_clock::now().time_since_epoch();
  AuditRecord rec;
  rec.timestamp_unix =
      since.count() < 0 ? 0
                        : static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(since).count());
  rec.repo_id = std::string(repo_id);
  rec.event = std::string(event);
  rec.details = details;
  append_audit_line(*path, formats::hook_audit_line(rec));
}

std::vector<AuditRecord> read(const fs::path& run_dir, std::string_view repo_id, std::size_t limit) {
  std::vector<AuditRecord> out;
  auto path = audit_path(run_dir, formats::kHookAuditFile);
  if (!path) return out;
  std::ifstream in(*path, std::ios::binary);
  if (!in) return out;
  std::string line;
  while (std::getline(in, line)) {
    // A stray line that is not UTF-8 hides nothing after it.
    if (!is_valid_utf8(line)) continue;
    auto rec = formats::parse_hook_audit_line(line);
    if (rec && rec->repo_id == repo_id) out.push_back(std::move(*rec));
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const AuditRecord& a, const AuditRecord& b) { return a.timestamp_unix < b.timestamp_unix; });
  if (out.size() > limit) out.erase(out.begin(), out.end() - static_cast<std::ptrdiff_t>(limit));
  return out;
}

}  // namespace ostrel::git_core::hooks
