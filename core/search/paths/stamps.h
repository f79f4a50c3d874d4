// What a file or folder looked like when an index was built (inode, times, size, mode), so a
// warm index can tell in one lstat per entry whether anything it was built from has changed.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ostrel::search::paths {

struct Stamp {
  std::string path;  // absolute
  bool exists = false;
  ino_t ino = 0;
  mode_t mode = 0;
  off_t size = 0;
  std::int64_t mtime_ns = 0;
  std::int64_t ctime_ns = 0;
  bool operator==(const Stamp&) const = default;
};

// The entry as it is now; links are not followed.
Stamp take_stamp(std::string path);

// A folder changed twice within one tick of the file system's clock keeps its modification
// time; entries modified within this window of the build are not trusted to show a later change.
inline constexpr std::int64_t kRacyWindowNs = 2'000'000'000;

// True when some stamp was modified within kRacyWindowNs before `built_at_ns` (or after it).
bool any_racy(const std::vector<Stamp>& stamps, std::int64_t built_at_ns);

// True when every entry still looks as stamped.
bool all_unchanged(const std::vector<Stamp>& stamps);

}  // namespace ostrel::search::paths
