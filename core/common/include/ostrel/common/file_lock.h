// An exclusive advisory lock on "<file>.lock", held for the object's lifetime. Processes that
// append to or rewrite one file (git-core's audit appender, the application's log rewrite) take
// the same lock, so their writes never interleave.
#pragma once

#include <filesystem>

#include "ostrel/common/error.h"

namespace ostrel {

class FileLock {
 public:
  // Opens (creating it 0600) and locks the file beside `file`; waits for another holder.
  // The error carries the system's text.
  static Result<FileLock> acquire(const std::filesystem::path& file);
  // The lock file that guards `file`.
  static std::filesystem::path lock_path(const std::filesystem::path& file);

  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&&) = delete;
  FileLock(const FileLock&) = delete;
  ~FileLock();

 private:
  explicit FileLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace ostrel
