// An exclusive advisory lock on "<file>.lock", held for the object's lifetime. Processes that
// append to or rewrite one file (git-core's audit appender, the application's log rewrite) take
// the same lock, so their writes never interleave.
#pragma once

#include <filesystem>

#include "ostrel/common/error.h"
#include "ostrel/common/unique_fd.h"

namespace ostrel {

class FileLock {
 public:
  // Opens (creating it 0600) and locks the file beside `file`; waits for another holder.
  // The error carries the system's text.
  static Result<FileLock> acquire(const std::filesystem::path& file);
  // The lock file that guards `file`.
  static std::filesystem::path lock_path(const std::filesystem::path& file);

  FileLock(FileLock&& other) noexcept = default;
  FileLock& operator=(FileLock&&) = delete;
  FileLock(const FileLock&) = delete;

 private:
  explicit FileLock(int fd) : fd_(fd) {}
  UniqueFd fd_;  // closing it releases the lock
};

}  // namespace ostrel
