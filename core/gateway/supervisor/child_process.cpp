/*
 * Launches a backend through the shared spawn helper, locates its program file and puts its wait
 * status into words.
 */
#include "supervisor/child_process.h"

#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ostrel/common/process.h"
#include "ostrel/common/spawn.h"

namespace ostrel::gateway::supervisor {

Spawned spawn_child(const std::filesystem::path& program) {
  SpawnRequest req;
  req.argv = {program.string()};
  // Backends are our own programs: they inherit our environment, the service token included.
  req.env = environment_entries(environment_map());
  req.stdin_fd = STDIN_FILENO;
  req.stdout_fd = STDOUT_FILENO;
  req.stderr_fd = STDERR_FILENO;
  // The supervisor signals the negated process id, which reaches the backend and its descendants
  // only if the child leads its own group.
  req.own_group = true;
  SpawnResult r = spawn_process(req);
  return {r.pid, r.error};
}

std::filesystem::path resolve_service_path(const std::string& name) {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || !exe.has_parent_path()) return name;
  auto candidate = exe.parent_path() / name;
  struct stat st;
  // stat follows links, so a dangling link counts as absent and the bare name is returned.
  if (::stat(candidate.c_str(), &st) == 0) return candidate;
  return name;
}

std::string describe_wait_status(int status) {
  if (WIFEXITED(status)) return "exit status: " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) {
    int sig = WTERMSIG(status);
    std::string text = "signal: " + std::to_string(sig);
    // The abbreviation lacks its "SIG" prefix and is null for a number that has none; then only
    // the number is shown.
    if (const char* abbrev = sigabbrev_np(sig)) text += std::string(" (SIG") + abbrev + ")";
    if (WCOREDUMP(status)) text += " (core dumped)";
    return text;
  }
  return "unknown wait status " + std::to_string(status);
}

}  // namespace ostrel::gateway::supervisor
