/*
 * Builds the restore point record in memory and keeps it on disk as one JSON file per repository.
 * Loading, saving and clearing all resolve that file through the same path routine, which also
 * creates its folder, so even a load can make the directory. The two builders touch no files:
 * finalize_restore_point fills a record with them first and saves it afterwards. Disk and
 * serialization problems end here as a log line or an empty result.
 */
#include "restore/record.h"

#include <spdlog/spdlog.h>

#include <chrono>
#include <system_error>

#include "ostrel/common/atomic_file.h"
#include "repo/registry.h"

namespace ostrel::git_core::restore {

namespace {

// A system clock set before 1970 gives a negative count, which becomes 0, so the creation time is
// never negative.
int64_t now_seconds() {
  auto since = std::chrono::system_clock::now().time_since_epoch();
  auto secs = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  return secs < 0 ? 0 : secs;
}

}  // namespace

// Fields not assigned here keep the defaults of the record type; finalize_restore_point adds the
// status fingerprints and reset mode afterwards. has_upstream is stored as given and not compared
// with upstream_ref, so the caller must keep the two in agreement.
formats::RestorePointRecord new_restore_point_record(std::string branch_ref, formats::RestorePointOperation operation,
                                                     std::string before_commit, std::string after_commit,
                                                     std::string before_ref, std::string after_ref,
                                                     std::optional<std::string> upstream_ref, bool has_upstream,
                                                     bool reachable_from_upstream,
                                                     formats::RebasePlanSummaryRecord plan) {
  formats::RestorePointRecord r;
  r.branch_ref = std::move(branch_ref);
  r.operation = operation;
  r.before_commit = std::move(before_commit);
  r.after_commit = std::move(after_commit);
  r.before_ref = std::move(before_ref);
  r.after_ref = std::move(after_ref);
  r.created_at = now_seconds();
  r.upstream_ref = std::move(upstream_ref);
  r.branch_has_upstream = has_upstream;
  r.before_commit_reachable_from_upstream = reachable_from_upstream;
  r.plan = plan;
  return r;
}

formats::RestorePointRecord with_surgery_metadata(formats::RestorePointRecord record, std::string kind,
                                                  std::string label, std::optional<std::string> primary_commit,
                                                  std::vector<std::string> affected_commits) {
  record.surgery_kind = std::move(kind);
  record.surgery_label = std::move(label);
  record.primary_commit = std::move(primary_commit);
  record.affected_commits = std::move(affected_commits);
  return record;
}

std::optional<std::filesystem::path> restore_point_record_path(const ServiceContext& ctx, std::string_view repo_id) {
  auto file = repo::repo_settings_file(ctx, formats::kRestorePointFolder, repo_id, ".json");
  if (!file) return std::nullopt;
  std::error_code ec;
  // An existing folder is no error, so repeated calls are fine. The error_code overload reports a
  // failure through ec instead of throwing.
  std::filesystem::create_directories(file->parent_path(), ec);
  if (ec) {
    spdlog::warn("Failed to create rebase checkpoint directory dir={} error={}", file->parent_path().string(),
                 ec.message());
    return std::nullopt;
  }
  return file;
}

std::optional<formats::RestorePointRecord> load_restore_point_record(const ServiceContext& ctx,
                                                                     std::string_view repo_id) {
  auto file = restore_point_record_path(ctx, repo_id);
  if (!file) return std::nullopt;
  // A missing file, the normal state before the first restore point, gives none here without a log
  // line.
  auto text = read_file(*file);
  if (!text) return std::nullopt;
  return formats::parse_restore_point(*text);
}

void save_restore_point_record(const ServiceContext& ctx, std::string_view repo_id,
                               const formats::RestorePointRecord& record) {
  auto file = restore_point_record_path(ctx, repo_id);
  if (!file) return;
  // Serializing comes before any write, so a record with text that is not UTF-8 leaves the file on
  // disk as it was.
  auto bytes = formats::serialize_restore_point(record);
  if (!bytes) {
    spdlog::warn("Failed to persist rebase checkpoint file={} error=a text of the record is not UTF-8", file->string());
    return;
  }
  if (auto written = write_file_atomic(*file, *bytes); !written)
    spdlog::warn("Failed to persist rebase checkpoint file={} error={}", file->string(), written.error().message);
}

void clear_restore_point_record(const ServiceContext& ctx, std::string_view repo_id) {
  auto file = restore_point_record_path(ctx, repo_id);
  if (!file) return;
  std::error_code ec;
  std::filesystem::remove(*file, ec);
  // A file that is already gone counts as cleared and is not logged.
  if (ec && ec != std::errc::no_such_file_or_directory)
    spdlog::warn("Failed to clear rebase checkpoint file={} error={}", file->string(), ec.message());
}

}  // namespace ostrel::git_core::restore
