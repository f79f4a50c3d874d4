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
#include "ostrel/common/json_reader.h"
#include "ostrel/common/utf8.h"

namespace fs = std::filesystem;

namespace ostrel::git_core::hooks {

namespace {

std::string dump(const nlohmann::json& v) { return v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); }


}  // namespace

std::optional<fs::path> audit_path(const fs::path& run_dir, std::string_view file_name) {
  if (run_dir.empty()) return std::nullopt;
  return run_dir / "audit" / std::string(file_name);
}

fs::path audit_lock_path(const fs::path& log) { return FileLock::lock_path(log); }

std::string audit_line(const AuditRecord& rec) {
  return "{\"timestamp_unix\":" + std::to_string(rec.timestamp_unix) + ",\"repo_id\":" + dump(rec.repo_id) +
         ",\"event\":" + dump(rec.event) + ",\"details\":" + dump(rec.details) + "}";
}

void append_audit_line(const fs::path& log, std::string_view line) {
  std::error_code ec;
  fs::create_directories(log.parent_path(), ec);
  if (ec) {
    spdlog::warn("Failed to create audit directory error={}", ec.message());
    return;
  }
  // A lost lock must not lose the record: the append goes ahead without it.
  auto lock = FileLock::acquire(log);
  try {
    append_line(log, line);
  } catch (const std::exception& e) {
    spdlog::warn("Failed to append audit entry path={} error={}", log.string(), e.what());
  }
}

void record(const fs::path& run_dir, std::string_view repo_id, std::string_view event, const nlohmann::json& details) {
  auto path = audit_path(run_dir, "hooks.jsonl");
  if (!path) return;
  auto since = std::chrono::system_clock::now().time_since_epoch();
  AuditRecord rec;
  rec.timestamp_unix =
      since.count() < 0 ? 0 : static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(since).count());
  rec.repo_id = std::string(repo_id);
  rec.event = std::string(event);
  rec.details = details;
  append_audit_line(*path, audit_line(rec));
}

std::optional<AuditRecord> parse_audit_line(std::string_view line) {
  auto parsed = json::parse_strict(line);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const auto& obj = *parsed;
  auto ts = obj.find("timestamp_unix");
  auto repo = obj.find("repo_id");
  auto event = obj.find("event");
  auto details = obj.find("details");
  if (ts == obj.end() || repo == obj.end() || event == obj.end() || details == obj.end()) return std::nullopt;
  if (!ts->is_number_unsigned() && !(ts->is_number_integer() && ts->get<std::int64_t>() >= 0)) return std::nullopt;
  if (!repo->is_string() || !event->is_string()) return std::nullopt;
  AuditRecord rec;
  rec.timestamp_unix = ts->get<std::uint64_t>();
  rec.repo_id = repo->get<std::string>();
  rec.event = event->get<std::string>();
  rec.details = *details;
  return rec;
}

std::vector<AuditRecord> read(const fs::path& run_dir, std::string_view repo_id, std::size_t limit) {
  std::vector<AuditRecord> out;
  auto path = audit_path(run_dir, "hooks.jsonl");
  if (!path) return out;
  std::ifstream in(*path, std::ios::binary);
  if (!in) return out;
  std::string line;
  while (std::getline(in, line)) {
    // A stray line that is not UTF-8 hides nothing after it.
    if (!is_valid_utf8(line)) continue;
    auto rec = parse_audit_line(line);
    if (rec && rec->repo_id == repo_id) out.push_back(std::move(*rec));
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const AuditRecord& a, const AuditRecord& b) { return a.timestamp_unix < b.timestamp_unix; });
  if (out.size() > limit) out.erase(out.begin(), out.end() - static_cast<std::ptrdiff_t>(limit));
  return out;
}

}  // namespace ostrel::git_core::hooks
