#include "ostrel/common/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

// Every part runs once, part 0 on the caller's thread and the others each on one of its own, and
// all have finished when the call returns; no parts run none.
TEST(RunInParallel, RunsEachPartOnceAndJoinsThemAll) {
  for (std::size_t parts : {0u, 1u, 2u, 7u}) {
    std::vector<std::atomic<int>> runs(parts);
    std::mutex mu;
    std::set<std::thread::id> threads;
    std::thread::id first;
    ostrel::run_in_parallel(parts, [&](std::size_t k) {
      std::this_thread::sleep_for(std::chrono::milliseconds(k == 0 ? 0 : 5));  // the others end last
      ++runs[k];
      std::lock_guard lock(mu);
      threads.insert(std::this_thread::get_id());
      if (k == 0) first = std::this_thread::get_id();
    });
    for (std::size_t k = 0; k < parts; ++k) EXPECT_EQ(runs[k].load(), 1) << parts << " parts, part " << k;
    EXPECT_EQ(threads.size(), parts);
    if (parts > 0) { EXPECT_EQ(first, std::this_thread::get_id()); }
  }
}

}  // namespace
