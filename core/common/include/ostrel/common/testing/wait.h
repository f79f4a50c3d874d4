// Waiting in tests for a condition another thread or process brings about, shared by the test
// support of every program: polled until it holds or the limit passes.
#pragma once

#include <chrono>
#include <thread>

namespace ostrel::testing {

// True once `done()` holds, false when it still does not after `limit`.
template <typename Done, typename Rep, typename Period>
bool wait_until(Done&& done, std::chrono::duration<Rep, Period> limit,
                std::chrono::milliseconds every = std::chrono::milliseconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(every);
  }
  return true;
}

}  // namespace ostrel::testing
