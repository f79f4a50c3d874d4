// The heap trimmer gives memory back after each burst of requests, once the burst is over.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "service/heap.h"

namespace ostrel::diff_engine::service {
namespace {

struct Trims {
  std::mutex mu;
  std::condition_variable cv;
  int count = 0;
  void add() {
    std::lock_guard lock(mu);
    ++count;
    cv.notify_all();
  }
  // Waits until `n` trims happened; true when they did (the limit only ends a broken run).
  bool reach(int n) {
    std::unique_lock lock(mu);
    return cv.wait_for(lock, std::chrono::minutes(1), [&] { return count >= n; });
  }
};

TEST(HeapTrimmer, TrimsOnceAfterEachBurst) {
  std::atomic<std::uint64_t> finished{0};
  Trims trims;
  HeapTrimmer trimmer([&] { return finished.load(); }, std::chrono::milliseconds(5), [&] { trims.add(); });
  finished = 3;
  ASSERT_TRUE(trims.reach(1));
  finished = 4;
  ASSERT_TRUE(trims.reach(2));
}

}  // namespace
}  // namespace ostrel::diff_engine::service
