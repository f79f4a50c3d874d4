// "Now" for the decisions that hang on it (expiry, freshness, staleness, retention): code that
// judges by the time asks a TimeSource it is given, so its tests set the time instead of waiting for
// it. Durations measured for logs and deadlines handed to a call read the std clocks directly.
#pragma once

#include <chrono>

namespace ostrel {

class TimeSource {
 public:
  virtual ~TimeSource() = default;
  // Calendar time: what stored stamps and file times are compared with.
  virtual std::chrono::system_clock::time_point wall_now() const = 0;
  // Monotonic time: what windows measured within this process are compared with.
  virtual std::chrono::steady_clock::time_point steady_now() const = 0;
};

// The machine's clocks. Stateless, so one instance serves every program.
const TimeSource& real_time();

}  // namespace ostrel
