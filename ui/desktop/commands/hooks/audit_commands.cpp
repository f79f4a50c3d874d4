/*
 * Lists, clears and exports the hook audit entries of one repository. Listing asks the hook
 * service, while clearing and exporting work on the log file itself through the helpers of
 * audit_log. Clearing holds the file's lock from before the read until the log has been replaced.
 * Exporting leaves the log alone and writes the matching lines to a new file, whose path is the
 * answer.
 */
#include "commands/hooks/audit_commands.h"

// The hook audit log of one repository: listed by the git service, cleared and exported here on
// the log file, under the same lock as the git service's appends.
#include <cerrno>
#include <chrono>
#include <cstring>

#include "commands/answer.h"
#include "commands/hooks/hook_commands.h"
#include "commands/hooks/audit_log.h"
#include "commands/settings_files.h"
#include "ostrel/common/atomic_file.h"
#include "ostrel/common/text.h"
#include "ostrel/base/utf8.h"

namespace ostrel::desktop::commands::hooks {
namespace v1 = ::gitclient::v1;
namespace fs = std::filesystem;

namespace {

constexpr const char* kRepoRequired = "hooks.error.repoRequired";

// A clock set before 1970 gives 0; a plain cast would turn the negative count into a huge one.
std::uint64_t unix_seconds_now() {
  auto since = std::chrono::system_clock::now().time_since_epoch();
  auto s = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  return s < 0 ? 0 : static_cast<std::uint64_t>(s);
}

// The last line gets its newline too, so the export is a complete file of one record per line.
std::string join_lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) {
    out += l;
    out += '\n';
  }
  return out;
}

Result<std::string> read_log(const fs::path& file) { return read_whole_file(file); }

}  // namespace

void list_audit(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_id, args.text("repoId"), req);
  OSTREL_READ_ARG(limit, args.optional_u32("limit"), req);
  // A blank id gets an empty list without a call to the service, unlike clear and export, which
  // refuse it.
  if (is_blank(*repo_id)) return req.responder.ok(Json::array());
  v1::HookAuditRequest request;
  request.mutable_repo_id()->set_value(*repo_id);
  request.set_limit(limit->value_or(50));
  answer_unary(req.responder, *app.clients.hook, &v1::HookService::Stub::ListHookAudit, request,
               [](const v1::HookAuditResponse& r) {
                 Json out = Json::array();
                 for (const auto& e : r.entries()) {
                   HookAuditEntryPayload p{e.timestamp_unix(), e.event(), std::nullopt};
                   // Empty details stay absent in the record instead of becoming an empty text.
                   if (!e.details_json().empty()) p.details_json = e.details_json();
                   out.push_back(to_json(p));
                 }
                 return out;
               });
}

void clear_audit(AppState&, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_id, args.text("repoId"), req);
  // The trimmed id is what gets compared with the ids in the log, and that comparison is exact, so
  // a stray space would match nothing.
  std::string id(trim_unicode_white_space(*repo_id));
  if (id.empty()) return req.responder.fail(invalid_argument_failure(kRepoRequired));
  auto path = hooks_audit_file_path();
  if (!path) return req.responder.fail(failure_of(path.error()));
  std::error_code ec;
  // Without a log there is nothing to clear, which counts as success, and no lock is taken.
  if (!fs::exists(*path, ec)) return req.responder.ok(nullptr);
  // Read, filter and replace under the appender's lock, so no line appended meanwhile is lost.
  auto lock = FileLock::acquire(*path);
  if (!lock) return req.responder.fail(failure_of(lock.error()));
  // Checked again because the log may have gone while this call waited for the lock.
  if (!fs::exists(*path, ec)) return req.responder.ok(nullptr);
  if (auto r = rewrite_audit_log_without_repo(*path, id); !r) return req.responder.fail(failure_of(r.error()));
  req.responder.ok(nullptr);
}

void export_audit(AppState&, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_id, args.text("repoId"), req);
  std::string id(trim_unicode_white_space(*repo_id));
  if (id.empty()) return req.responder.fail(invalid_argument_failure(kRepoRequired));
  auto path = hooks_audit_file_path();
  if (!path) return req.responder.fail(failure_of(path.error()));
  std::error_code ec;
  // The page can tell two cases apart: "hooks.audit.missing" means there is no log file,
  // "hooks.audit.empty" that the log has no line of this repository.
  if (!fs::exists(*path, ec)) return req.responder.fail(failure_of(ErrorCode::kNotFound, "hooks.audit.missing"));
  auto content = read_log(*path);
  if (!content) return req.responder.fail(failure_of(content.error()));
  // The lines are collected before hooks_export_dir is called, so an export with nothing to write
  // creates no folder.
  auto lines = collect_audit_lines_for_repo(*content, id);
  if (lines.empty()) return req.responder.fail(failure_of(ErrorCode::kNotFound, "hooks.audit.empty"));
  auto dir = hooks_export_dir();
  if (!dir) return req.responder.fail(failure_of(dir.error()));
  fs::path file = *dir / audit_export_file_name(id, unix_seconds_now());
  // Mode 0600 lets only the file's owner read and write the export.
  if (auto written = write_file_atomic(file, join_lines(lines), 0600); !written)
    return req.responder.fail(failure_of(ErrorCode::kInternal, std::string(os_reason_of(written.error()))));
  req.responder.ok(lossy_utf8(file.string()));
}

// The id becomes part of a file name, so separators and colons turn into dashes and cannot point
// to another folder. For example, "group/app" at 1700000000 gives
// "hooks-audit-group-app-1700000000.jsonl". Two exports of one repository within the same second
// get the same name.
std::string audit_export_file_name(std::string_view repo_id, std::uint64_t unix_seconds) {
  std::string name(repo_id);
  for (char& c : name)
    if (c == '/' || c == '\\' || c == ':') c = '-';
  return "hooks-audit-" + name + "-" + std::to_string(unix_seconds) + ".jsonl";
}

}  // namespace ostrel::desktop::commands::hooks
