/*
 * Answers the gateway's health, forwards the telemetry switch and writes the diagnostic bundle.
 * The first two are calls to the system service, while the export works on local files only and
 * does not use the application state. It creates a folder under the run directory, copies each log
 * that exists through the sanitiser, and writes a README last, when the sizes are known. The file
 * helpers turn errno values into Result errors, and the first error ends the export with a failure
 * answer.
 */
#include "commands/diagnostics/diagnostics_commands.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "commands/answer.h"
#include "commands/clients.h"
#include "commands/diagnostics/redaction.h"
#include "commands/diagnostics/records.h"
#include "commands/record.h"
#include "commands/progress_answer.h"
#include "ostrel/common/atomic_file.h"
#include "ostrel/common/unique_fd.h"
#include "ostrel/base/utf8.h"

namespace ostrel::desktop::commands::diagnostics {
namespace v1 = ::gitclient::v1;
namespace fs = std::filesystem;

namespace {

constexpr const char* kPrivacyNote =
    "Local export only. Review before sharing; Ostrel does not upload diagnostics automatically.";

// One file that may go into the bundle: where it is read from, how messages and the README call
// it, and its name inside the bundle folder.
struct DiagnosticSource {
  fs::path path;
  std::string label;
  std::string bundle_name;
};

// HOME wins over the account's entry, and an empty HOME counts as unset. The text is copied at
// once, because getpwuid returns storage that a later call may overwrite.
std::optional<std::string> home_folder() {
  if (const char* h = std::getenv("HOME"); h && *h) return std::string(h);
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir) return std::string(pw->pw_dir);
  return std::nullopt;
}

// For example, ENOENT gives "No such file or directory (os error 2)".
std::string errno_text(int err) { return std::string(std::strerror(err)) + " (os error " + std::to_string(err) + ")"; }

Result<std::string> read_bytes(const fs::path& file) {
  std::string data;
  if (int err = ::ostrel::read_whole_file(file, data); err != 0) return Error{ErrorCode::kInternal, errno_text(err)};
  return data;
}

// A new file (or one replaced) of mode 0600 holding `data`.
Result<> write_private(const fs::path& file, std::string_view data) {
  // Replaced in place, with the mode forced even on a file that was there: the bundle's own
  // folder, written once, needs no rename.
  UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  if (fd.fd < 0) return Error{ErrorCode::kInternal, errno_text(errno)};
  ::fchmod(fd.fd, 0600);
  if (int err = ::ostrel::write_all(fd.fd, data); err != 0) return Error{ErrorCode::kInternal, errno_text(err)};
  // Closed by hand because close can report a write error that came late. Releasing the descriptor
  // first keeps its owner from closing it a second time.
  if (::close(fd.release()) != 0) return Error{ErrorCode::kInternal, errno_text(errno)};
  return success();
}

// Creates each missing folder of `dir` below `base` with mode 0700.
Result<> make_private_dirs(const fs::path& base, const fs::path& relative) {
  // The base itself is not created, so it must exist already. With "diagnostics/x" the loop makes
  // "diagnostics" and then "x" inside it; the order matters, as mkdir creates one level at a time.
  fs::path dir = base;
  for (const auto& part : relative) {
    dir /= part;
    // A name that is already taken is no error here, as the diagnostics folder remains from
    // earlier exports. The check below then refuses one that is not a folder.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return Error{ErrorCode::kInternal, errno_text(errno)};
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return Error{ErrorCode::kInternal, errno_text(ENOTDIR)};
  }
  return success();
}

}  // namespace

// The health request has no fields, so no arguments are read.
void get_health(AppState& app, CommandRequest req) {
  v1::Empty request;
  answer_unary(req.responder, *app.clients.system, &v1::SystemService::Stub::Health, request,
               [](const v1::HealthInfo& r) {
                 Json o = Json::object();
                 o["ok"] = r.ok();
                 o["warnings"] = std::vector<std::string>(r.warnings().begin(), r.warnings().end());
                 o["telemetry_enabled"] = r.telemetry_enabled();
                 return o;
               });
}

void set_telemetry(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(enabled, args.boolean("enabled"), req);
  v1::TelemetryRequest request;
  request.set_enabled(*enabled);
  answer_progress(req.responder, *app.clients.system, &v1::SystemService::Stub::SetTelemetry, request);
}

// Works through the sources in order and answers once, at the end or at the first failure.
void export_diagnostics(AppState&, CommandRequest req) {
  auto run_dir = ui_run_dir();
  if (!run_dir) return req.responder.fail(failure_of(run_dir.error()));
  // Taken once and used for both the folder name and the README, so the two show the same time.
  auto now = std::chrono::system_clock::now();
  auto folder = diagnostics_export_folder_name(now, ::getpid());
  if (!folder) return req.responder.fail(failure_of(folder.error()));
  if (auto r = make_private_dirs(*run_dir, fs::path("diagnostics") / *folder); !r)
    return req.responder.fail(failure_of(r.error()));
  fs::path bundle = *run_dir / "diagnostics" / *folder;

  // Two of the files get another name in the bundle, since the subfolders that tell them apart in
  // the run directory are not carried over.
  const DiagnosticSource sources[] = {
      {*run_dir / "telemetry.json", "Telemetry preference", "telemetry.json"},
      {*run_dir / "audit" / "mcp.jsonl", "MCP audit log", "mcp-audit.jsonl"},
      {*run_dir / "cred" / "diagnostics.json", "Credential helper diagnostics", "credential-helper-diagnostics.json"},
  };
  // May be absent; the sanitiser receives the optional as it is.
  auto home = home_folder();
  std::vector<DiagnosticFilePayload> files;
  for (const auto& source : sources) {
    std::error_code ec;
    // A source that does not exist yet is skipped rather than failing the export. The error code
    // overload is used so that a failed lookup does not throw.
    if (!fs::is_regular_file(source.path, ec)) continue;
    auto raw = read_bytes(source.path);
    if (!raw) return req.responder.fail(failure_of(raw.error(), "Failed to read " + source.label + ": "));
    // Sanitised in memory before anything is written, so the raw text is not put into the bundle
    // folder.
    std::string text = sanitize_diagnostic_content(*raw, home);
    fs::path target = bundle / source.bundle_name;
    if (auto w = write_private(target, text); !w)
      return req.responder.fail(failure_of(w.error(), "Failed to export " + source.label + ": "));
    struct stat st {};
    // The size is that of the exported file, which can differ from the source after redaction.
    if (::stat(target.c_str(), &st) != 0)
      return req.responder.fail(failure_of(ErrorCode::kInternal, errno_text(errno)));
    files.push_back({source.label, source.bundle_name, static_cast<std::uint64_t>(st.st_size)});
  }

  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  std::string readme = "Ostrel local diagnostic bundle\n";
  readme += "Generated: " + std::to_string(ms) + " ms since Unix epoch\n";
  readme += "Bundle folder: " + *folder + "\n\n";
  readme += "Privacy contract:\n";
  readme += "- This bundle is local only. Ostrel does not upload it automatically.\n";
  readme +=
      "- Diagnostic files are sanitized before export to redact tokens, API keys, credentialed URLs, and user-home "
      "paths when possible.\n";
  readme += "- It should not include repository file contents, source code, commit messages, or personal identity.\n";
  readme += "- Review the files before sharing them with a developer or beta coordinator.\n\n";
  readme += "Included files:\n";
  // The bundle is still made when no source was found; it then holds the README alone.
  if (files.empty()) readme += "- No diagnostic log files were available yet.\n";
  for (const auto& f : files) readme += "- " + f.label + ": " + std::to_string(f.bytes) + " bytes at " + f.path + "\n";
  readme += "\n";
  // Written after the sources because it lists their sizes. It is named in the answer as the
  // manifest, not among the files.
  if (auto w = write_private(bundle / "README.txt", readme); !w) return req.responder.fail(failure_of(w.error()));

  Json o = Json::object();
  // A path may hold bytes that are not valid UTF-8, which JSON text cannot carry, so those are
  // replaced.
  o["directory"] = lossy_utf8(bundle.string());
  o["manifest_path"] = "README.txt";
  Json list = Json::array();
  for (const auto& f : files) list.push_back(to_json(f));
  o["files"] = std::move(list);
  o["privacy_note"] = kPrivacyNote;
  req.responder.ok(std::move(o));
}

Result<std::string> diagnostics_export_folder_name(std::chrono::system_clock::time_point time, pid_t pid) {
  auto since = time.time_since_epoch();
  // A clock set before 1970 would give a negative number in the name, so it is refused.
  if (since.count() < 0) return Error{ErrorCode::kInternal, "second time provided was later than self"};
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  // The pid separates two processes exporting in the same millisecond. With 1700000000123 ms and
  // pid 4242 the name is "ostrel-diagnostics-1700000000123-4242".
  return "ostrel-diagnostics-" + std::to_string(ms) + "-" + std::to_string(pid);
}

}  // namespace ostrel::desktop::commands::diagnostics
