/*
 * Takes an exclusive flock, waiting as long as it takes, on a ".lock" file beside the protected
 * one, so that replacing the protected file does not disturb the lock.
 */
#include "ostrel/common/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace ostrel {

std::filesystem::path FileLock::lock_path(const std::filesystem::path& file) {
  std::filesystem::path lock = file;
  lock += ".lock";
  return lock;
}

Result<FileLock> FileLock::acquire(const std::filesystem::path& file) {
  int fd = ::open(lock_path(file).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return Error{ErrorCode::kInternal, std::strerror(errno)};
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    // Saved first, because close may overwrite errno.
    int err = errno;
    ::close(fd);
    return Error{ErrorCode::kInternal, std::strerror(err)};
  }
  return FileLock(fd);
}

}  // namespace ostrel
