// A file time from stat as one number, for stamps that compare or order file versions.
#pragma once

#include <time.h>

#include <cstdint>

namespace ostrel {

// Nanoseconds since the epoch.
constexpr std::int64_t nanoseconds(const timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

}  // namespace ostrel
