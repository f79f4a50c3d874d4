// Timing for the benchmark drivers: how long since a point, how long one piece of work takes, and
// the median of several runs. One definition, so every driver measures and reports alike.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <utility>
#include <vector>

namespace ostrel::testing {

using BenchClock = std::chrono::steady_clock;

inline double ms_since(BenchClock::time_point start) {
  return std::chrono::duration<double, std::milli>(BenchClock::now() - start).count();
}

inline double us_since(BenchClock::time_point start) {
  return std::chrono::duration<double, std::micro>(BenchClock::now() - start).count();
}

inline double seconds_since(BenchClock::time_point start) {
  return std::chrono::duration<double>(BenchClock::now() - start).count();
}

// Milliseconds one run of `work` takes.
inline double time_ms(const std::function<void()>& work) {
  auto start = BenchClock::now();
  work();
  return ms_since(start);
}

// The middle value; of an even count the upper of the two middle ones. 0 for no values.
inline double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The median time in milliseconds of `runs` runs of `work`.
inline double median_ms(int runs, const std::function<void()>& work) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) times.push_back(time_ms(work));
  return median(times);
}

// The median times of `ours` and `other`, run alternately so that load from other programs falls
// on both alike.
inline std::pair<double, double> median_pair(int runs, const std::function<void()>& ours,
                                             const std::function<void()>& other) {
  std::vector<double> a, b;
  for (int i = 0; i < runs; ++i) {
    a.push_back(time_ms(ours));
    b.push_back(time_ms(other));
  }
  return {median(a), median(b)};
}

}  // namespace ostrel::testing
