// A test's own time limits, grown as the build's test entries' limits are: a sanitizer build runs
// the same checks several times slower. The factor is compiled into each test program.
#pragma once

#include <chrono>

extern const int ostrel_test_time_scale;

namespace ostrel::testing {

template <typename Rep, typename Period>
std::chrono::duration<Rep, Period> scaled(std::chrono::duration<Rep, Period> limit) {
  return limit * ostrel_test_time_scale;
}

}  // namespace ostrel::testing
