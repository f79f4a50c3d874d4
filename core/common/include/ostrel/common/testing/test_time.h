// A clock that tests set and move: it starts at the machine's time and stands still until told
// otherwise. Both of its faces move together, so a window measured either way passes at once.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

#include "ostrel/common/time_source.h"

namespace ostrel::testing {

class TestTime final : public TimeSource {
 public:
  TestTime()
      : wall_(ns(std::chrono::system_clock::now().time_since_epoch())),
        steady_(ns(std::chrono::steady_clock::now().time_since_epoch())) {}

  std::chrono::system_clock::time_point wall_now() const override {
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::nanoseconds(wall_.load())));
  }
  std::chrono::steady_clock::time_point steady_now() const override {
    return std::chrono::steady_clock::time_point(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::nanoseconds(steady_.load())));
  }

  // Calendar time only: for stamps a test spells out.
  void set_wall(std::chrono::system_clock::time_point at) { wall_.store(ns(at.time_since_epoch())); }
  // Read from other threads (background work of the code under test) while the test moves it.
  void advance(std::chrono::nanoseconds by) {
    wall_.fetch_add(by.count());
    steady_.fetch_add(by.count());
  }

 private:
  template <class D>
  static std::int64_t ns(D d) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
  }
  std::atomic<std::int64_t> wall_;
  std::atomic<std::int64_t> steady_;
};

}  // namespace ostrel::testing
