/*
 * Starts the desktop's path handler and the user's terminal. The handler is run and waited for, so
 * its exit code decides the result; the terminal is found on the search path, started detached and
 * then left alone. path_to_open is a separate step that callers apply before open_with_desktop,
 * which opens whatever it is given.
 */
#include "commands/repo/opener.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fcntl.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ostrel/common/process.h"
#include "ostrel/common/secret_variables.h"
#include "ostrel/common/spawn.h"

namespace ostrel::desktop::commands::repo {
namespace fs = std::filesystem;

namespace {

// The program's file on the search path, or empty.
std::string find_program(const std::string& name) {
  // A name with a slash is a path already and skips the search.
  if (name.find('/') != std::string::npos) return ::access(name.c_str(), X_OK) == 0 ? name : std::string();
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  // The bound is inclusive so that an empty last entry counts: in "/usr/bin:" the second round
  // starts at 9, the length, and yields the current directory.
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
    struct stat st {};
    // The regular file test is needed because a directory with search permission also passes
    // access.
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
    start = end + 1;
  }
  return {};
}

}  // namespace

fs::path path_to_open(const fs::path& path) {
  std::error_code ec;
  fs::path absolute = fs::absolute(path, ec);
  if (ec) absolute = path;
  // Opening a program or a launcher runs it; the user asked to see it, so show its folder.
  auto st = fs::status(absolute, ec);
  // Status follows links, so a link is judged by its target. One execute bit of the three is
  // enough: /a/run.sh with mode 0755 gives /a, while /a/notes.txt with 0644 gives itself. Folders
  // carry such bits too but are not regular files.
  bool runs = !ec && fs::is_regular_file(st) &&
              ((st.permissions() & (fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec)) !=
                   fs::perms::none ||
               absolute.extension() == ".desktop");
  return runs ? absolute.parent_path() : absolute;
}

Result<> open_with_desktop(const fs::path& path) {
  ProcessRun run;
  run.argv = {"xdg-open", path.string()};
  ProcessResult r = run_process(run);
  if (!r.started) return Error{ErrorCode::kInternal, std::strerror(r.start_errno)};
  if (r.exit_code == 0) return success();
  // A negative exit code means there was no normal exit, so the signal is reported instead.
  if (r.exit_code < 0) return Error{ErrorCode::kInternal, "signal: " + std::to_string(r.term_signal)};
  return Error{ErrorCode::kInternal, "exit status: " + std::to_string(r.exit_code)};
}

Result<> start_terminal(const fs::path& folder) {
  const char* chosen = std::getenv("TERMINAL");
  // An empty variable counts as unset. The value is one program name; it is not split into
  // arguments.
  std::string name = chosen && *chosen ? chosen : "x-terminal-emulator";
  std::string program = find_program(name);
  if (program.empty()) return Error{ErrorCode::kNotFound, std::strerror(ENOENT)};
  SpawnRequest req;
  req.argv = {program};
  req.env = environment_entries(environment_map());
  // Edits the copied list in place, so it has to come after the copy and before the spawn.
  remove_secret_variables(req.env);
  req.cwd = folder;
  // The terminal is the user's: it outlives the application and is never ours to reap.
  req.detached = true;
  SpawnResult r = spawn_process(req);
  if (!r.ok()) return Error{ErrorCode::kInternal, std::strerror(r.error)};
  return success();
}

}  // namespace ostrel::desktop::commands::repo
