#include "paths/stamps.h"

#include <sys/stat.h>

#include <chrono>

namespace ostrel::search::paths {

namespace {

std::int64_t ns(const timespec& t) { return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

}  // namespace

Stamp take_stamp(std::string path) {
  Stamp s;
  s.path = std::move(path);
  struct stat st;
  if (::lstat(s.path.c_str(), &st) != 0) return s;
  s.exists = true;
  s.ino = st.st_ino;
  s.mode = st.st_mode;
  s.size = st.st_size;
  s.mtime_ns = ns(st.st_mtim);
  s.ctime_ns = ns(st.st_ctim);
  return s;
}

std::int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

bool any_racy(const std::vector<Stamp>& stamps, std::int64_t built_at_ns) {
  for (const auto& s : stamps) {
    if (s.exists && s.mtime_ns >= built_at_ns - kRacyWindowNs) return true;
  }
  return false;
}

bool all_unchanged(const std::vector<Stamp>& stamps) {
  for (const auto& s : stamps) {
    if (take_stamp(s.path) != s) return false;
  }
  return true;
}

}  // namespace ostrel::search::paths
