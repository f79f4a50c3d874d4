#include "paths/stamps.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>

#include "ostrel/common/parallel.h"
#include "ostrel/common/file_time.h"

namespace ostrel::search::paths {

Stamp take_stamp(std::string path) {
  Stamp s;
  s.path = std::move(path);
  struct stat st;
  if (::lstat(s.path.c_str(), &st) != 0) return s;
  s.exists = true;
  s.ino = st.st_ino;
  s.mode = st.st_mode;
  s.size = st.st_size;
  s.mtime_ns = nanoseconds(st.st_mtim);
  s.ctime_ns = nanoseconds(st.st_ctim);
  return s;
}

bool any_racy(const std::vector<Stamp>& stamps, std::int64_t built_at_ns) {
  for (const auto& s : stamps) {
    if (s.exists && s.mtime_ns >= built_at_ns - kRacyWindowNs) return true;
  }
  return false;
}

namespace {

// take_stamp(s.path) == s, without copying the path.
bool unchanged(const Stamp& s) {
  struct stat st;
  if (::lstat(s.path.c_str(), &st) != 0) return !s.exists;
  return s.exists && s.ino == st.st_ino && s.mode == st.st_mode && s.size == st.st_size &&
         s.mtime_ns == nanoseconds(st.st_mtim) && s.ctime_ns == nanoseconds(st.st_ctim);
}

}  // namespace

bool all_unchanged(const std::vector<Stamp>& stamps) {
  // A large working tree has thousands of folders, one lstat each, before every warm answer:
  // spread over a few threads they take a fraction of the time, and the answer stays the same.
  constexpr std::size_t kPerThread = 1024;
  const std::size_t threads = std::min<std::size_t>({4, usable_cores(), stamps.size() / kPerThread});
  if (threads <= 1) return std::all_of(stamps.begin(), stamps.end(), unchanged);
  std::atomic<bool> changed{false};
  auto check = [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to && !changed.load(std::memory_order_relaxed); ++i)
      if (!unchanged(stamps[i])) changed = true;
  };
  run_in_parallel(threads,
                  [&](std::size_t t) { check(stamps.size() * t / threads, stamps.size() * (t + 1) / threads); });
  return !changed;
}

}  // namespace ostrel::search::paths
