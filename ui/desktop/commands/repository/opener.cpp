#include "commands/repository/opener.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fcntl.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ostrel/common/process.h"

namespace ostrel::desktop::commands::repository {
namespace fs = std::filesystem;

namespace {

// The program's file on the search path, or empty.
std::string find_program(const std::string& name) {
  if (name.find('/') != std::string::npos) return ::access(name.c_str(), X_OK) == 0 ? name : std::string();
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
    struct stat st {};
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
  if (r.exit_code < 0) return Error{ErrorCode::kInternal, "signal: " + std::to_string(r.term_signal)};
  return Error{ErrorCode::kInternal, "exit status: " + std::to_string(r.exit_code)};
}

Result<> start_terminal(const fs::path& folder) {
  const char* chosen = std::getenv("TERMINAL");
  std::string name = chosen && *chosen ? chosen : "x-terminal-emulator";
  std::string program = find_program(name);
  if (program.empty()) return Error{ErrorCode::kNotFound, std::strerror(ENOENT)};
  std::string dir = folder.string();
  // Everything the children need is made before forking: only async-signal-safe calls follow.
  std::vector<char*> argv{program.data(), nullptr};
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return Error{ErrorCode::kInternal, std::strerror(errno)};
  pid_t middle = ::fork();
  if (middle < 0) {
    int e = errno;
    ::close(report[0]);
    ::close(report[1]);
    return Error{ErrorCode::kInternal, std::strerror(e)};
  }
  if (middle == 0) {
    // The middle child starts the terminal and ends at once, so the terminal is reparented and
    // this process never has an unreaped child.
    ::close(report[0]);
    ::setsid();
    pid_t terminal = ::fork();
    if (terminal == 0) {
      int e = 0;
      if (::chdir(dir.c_str()) != 0) e = errno;
      else {
        ::execv(program.c_str(), argv.data());
        e = errno;
      }
      (void)!::write(report[1], &e, sizeof e);
      ::_exit(127);
    }
    if (terminal < 0) {
      int e = errno;
      (void)!::write(report[1], &e, sizeof e);
    }
    ::_exit(0);
  }
  ::close(report[1]);
  int status = 0;
  while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
  }
  int e = 0;
  ssize_t n;
  do n = ::read(report[0], &e, sizeof e);
  while (n < 0 && errno == EINTR);
  ::close(report[0]);
  if (n == static_cast<ssize_t>(sizeof e) && e != 0) return Error{ErrorCode::kInternal, std::strerror(e)};
  return success();
}

}  // namespace ostrel::desktop::commands::repository
