/*
 * Finds the audit log and its export folder, and sorts the log's lines by the repository they
 * belong to. All the filters share audit_line_is_of, so clearing removes by the same test that
 * exporting selects by. They also share one rule for damaged content: filtering ends at the first
 * line that is not UTF-8. Clearing keeps everything from there on unchanged, and exporting leaves
 * it out. The rewrite works on a temporary file and renames it over the log as its last step.
 */
#include "commands/hooks/audit_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "commands/clients.h"
#include "ostrel/base/utf8.h"
#include "ostrel/common/atomic_file.h"

namespace ostrel::desktop::commands::hooks {
namespace fs = std::filesystem;

// Creates the folder when needed but not the log, so a caller still has to check that the file
// exists.
Result<fs::path> hooks_audit_file_path() {
  auto run_dir = ui_run_dir();
  if (!run_dir) return run_dir.error();
  fs::path dir = *run_dir / formats::kAuditFolder;
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return internal_error(ec.message());
  return dir / formats::kHookAuditFile;
}

Result<fs::path> hooks_export_dir() {
  auto run_dir = ui_run_dir();
  if (!run_dir) return run_dir.error();
  fs::path dir = *run_dir / formats::kAuditFolder / "exports";
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return internal_error(ec.message());
  return dir;
}

namespace {

// Whether the line belongs to the repository. A line without an escape can hold the id as a
// JSON string only verbatim, so most lines of other repositories are settled without parsing.
bool audit_line_is_of(std::string_view line, std::string_view repo_id) {
  if (line.find('\\') == std::string_view::npos && line.find(repo_id) == std::string_view::npos) return false;
  // The search above only rules lines out. With the id "r1", a line of "r12" gets past it and is
  // turned down by this exact comparison. A line whose id cannot be read belongs to no repository,
  // so clearing keeps it and exporting skips it.
  auto id = formats::hook_audit_line_repo_id(line);
  return id && *id == repo_id;
}

}  // namespace

FilteredAuditLog collect_filtered_audit_lines(std::string_view content, std::string_view repo_id) {
  FilteredAuditLog out;
  for_each_line(content, [&](std::size_t offset, std::string_view line) {
    // The rest of the content, this line included, goes to raw_tail unsplit, and returning true
    // ends the walk.
    if (!is_valid_utf8(line)) {
      out.raw_tail = std::string(content.substr(offset));
      return true;
    }
    if (!audit_line_is_of(line, repo_id)) out.kept.emplace_back(line);
    return false;
  });
  return out;
}

namespace {

// Closes both files and removes the temporary one unless it was renamed.
struct ClearFiles {
  // A descriptor of -1 was never opened and is not closed. The destructor covers every early
  // return of the rewrite.
  int in = -1, out = -1;
  std::string temp;
  bool renamed = false;
  ~ClearFiles() {
    if (in >= 0) ::close(in);
    if (out >= 0) ::close(out);
    if (!temp.empty() && !renamed) ::unlink(temp.c_str());
  }
};

}  // namespace

// The caller must hold the log's lock, as clear_audit does, or lines appended during the copy
// would be lost in the rename. Until that rename the log is only read, so a failure before it
// leaves the log as it was.
Result<> rewrite_audit_log_without_repo(const fs::path& log, std::string_view repo_id) {
  constexpr std::size_t kChunk = 1 << 20;
  ClearFiles f;
  // Streamed in chunks, not read whole: the log may be larger than what we want to hold.
  f.in = ::open(log.c_str(), O_RDONLY | O_CLOEXEC);
  if (f.in < 0) return internal_error(std::strerror(errno));
  // The temporary file lies beside the log because rename replaces a file in one step only within
  // one file system. mkostemp writes the final name over the X characters in place.
  f.temp = log.string() + ".clear-XXXXXX";
  f.out = ::mkostemp(f.temp.data(), O_CLOEXEC);
  if (f.out < 0) {
    // No file was created, so the destructor must have no name to remove.
    f.temp.clear();
    return internal_error(std::strerror(errno));
  }
  ::fchmod(f.out, 0600);
  std::string pending, out;
  out.reserve(2 * kChunk);
  std::vector<char> buf(kChunk);
  bool raw = false;  // past a line that is not UTF-8: the rest is copied byte for byte
  // Kept lines are written with a plain newline, so a line that ended in "\r\n", or a last one
  // without an ending, comes out normalised.
  auto keep = [&](std::string_view line) {
    if (!audit_line_is_of(line, repo_id)) {
      out.append(line);
      out.push_back('\n');
    }
  };
  for (;;) {
    ssize_t n = ::read(f.in, buf.data(), buf.size());
    if (n < 0) {
      // A read interrupted by a signal has failed at nothing and is simply tried again.
      if (errno == EINTR) continue;
      return internal_error(std::strerror(errno));
    }
    if (n == 0) break;
    if (raw) {
      out.append(buf.data(), static_cast<std::size_t>(n));
    } else {
      pending.append(buf.data(), static_cast<std::size_t>(n));
      std::size_t pos = 0;
      // Takes only whole lines. With "a\nb\nc" pending, "a" and "b" are handled, pos ends at 4,
      // and "c" waits for the next chunk, which may hold the rest of that line.
      for (std::size_t nl; (nl = pending.find('\n', pos)) != std::string::npos; pos = nl + 1) {
        std::string_view line(pending.data() + pos, nl - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!is_valid_utf8(line)) {
          raw = true;
          break;
        }
        keep(line);
      }
      if (raw) {
        // Leaving the loop by break skips its step, so pos still marks the start of the line that
        // is not UTF-8, and the copy begins with it. Clearing pending keeps the code after the
        // loop from writing it twice.
        out.append(pending, pos, std::string::npos);
        pending.clear();
      } else {
        pending.erase(0, pos);
      }
    }
    // Output is written once a chunk has gathered, so memory stays bounded by the chunk size and
    // the longest line, not by the log.
    if (out.size() >= kChunk) {
      if (int err = write_all(f.out, out)) return internal_error(std::strerror(err));
      out.clear();
    }
  }
  // What remains is a last line without a newline. If it is not UTF-8 it is copied as it is, with
  // no newline added.
  if (!pending.empty()) {
    if (is_valid_utf8(pending)) keep(pending);
    else out.append(pending);
  }
  if (int err = write_all(f.out, out)) return internal_error(std::strerror(err));
  // The content must be on disk before the name points to it; otherwise a crash after the rename
  // could leave the log empty or cut short.
  if (::fsync(f.out) != 0) return internal_error(std::strerror(errno));
  if (::rename(f.temp.c_str(), log.c_str()) != 0) return internal_error(std::strerror(errno));
  // The temporary name is gone now, so the destructor must not try to remove it.
  f.renamed = true;
  return success();
}

// Returns copies in log order, without line endings, so the result does not depend on content
// staying alive. Lines after the first one that is not UTF-8 are not looked at.
std::vector<std::string> collect_audit_lines_for_repo(std::string_view content, std::string_view repo_id) {
  std::vector<std::string> out;
  for_each_line(content, [&](std::size_t, std::string_view line) {
    if (!is_valid_utf8(line)) return true;
    if (audit_line_is_of(line, repo_id)) out.emplace_back(line);
    return false;
  });
  return out;
}

}  // namespace ostrel::desktop::commands::hooks
