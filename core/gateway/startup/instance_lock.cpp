/*
 * Lets one gateway at a time use a run directory by holding an flock on a file there. acquire
 * opens and checks the file, tries the lock without waiting, then records its process id for a
 * later contender to name in its error. The lock decides who runs, not the file's presence, so a
 * file left by an ended process does not block a start.
 */
#include "startup/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "ostrel/common/run_dir.h"
#include "ostrel/common/text.h"

namespace ostrel::gateway::startup {
namespace {

Error lock_failure(const std::filesystem::path& file, const char* what) {
  return failed_precondition("cannot lock " + file.string() + ": " + what);
}

// The holder's process id as it wrote it; empty when it has not yet, or wrote no number.
std::string recorded_pid(int fd) {
  char buf[32] = {};
  const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
  if (n <= 0) return {};
  std::string text(trim_ascii_white_space(std::string_view(buf, static_cast<std::size_t>(n))));
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return {};
  return text;
}

}  // namespace

Result<InstanceLock> InstanceLock::acquire(const std::filesystem::path& run_dir) {
  const std::filesystem::path file = run_dir / kInstanceLockFile;
  // No O_TRUNC here: until the lock is won, the file may hold the running gateway's process id.
  UniqueFd fd(::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (fd.fd < 0) return lock_failure(file, std::strerror(errno));
  struct stat st {};
  if (::fstat(fd.fd, &st) != 0) return lock_failure(file, std::strerror(errno));
  if (Result<> ok = check_private_file(file, "gateway lock file", st); !ok) return std::move(ok).error();
  while (::flock(fd.fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return lock_failure(file, std::strerror(errno));
    const std::string pid = recorded_pid(fd.fd);
    return failed_precondition("another gateway" + (pid.empty() ? std::string() : " (process " + pid + ")") +
                               " is running on run directory " + run_dir.string());
  }
  const std::string pid = std::to_string(::getpid()) + "\n";
  // Truncating first matters when the new number is shorter: "99" and its newline written over
  // "12345" would leave "45" behind.
  if (::ftruncate(fd.fd, 0) != 0 || ::pwrite(fd.fd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size()))
    return lock_failure(file, std::strerror(errno));
  // The lock lasts while this descriptor is open, so it passes to the InstanceLock.
  return InstanceLock(fd.release());
}

}  // namespace ostrel::gateway::startup
