#include "ostrel/common/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <memory>
#include <set>
#include <string>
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

// The side job runs on another thread at the same time as the main one (each waits to see the
// other start), both results come back, and a result that can only be moved arrives whole.
TEST(RunBeside, RunsBothJobsAtOnceAndReturnsBothResults) {
  std::atomic<bool> side_started{false}, main_started{false};
  auto meet = [](std::atomic<bool>& mine, std::atomic<bool>& other) {
    mine = true;
    for (int i = 0; i < 5000 && !other; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return other.load();
  };
  const auto caller = std::this_thread::get_id();
  auto [side, here] = ostrel::run_beside(
      [&] {
        bool met = meet(side_started, main_started);
        return std::pair{met, std::make_unique<std::string>(std::this_thread::get_id() == caller ? "caller" : "own")};
      },
      [&] {
        return std::pair{meet(main_started, side_started), std::this_thread::get_id() == caller};
      });
  EXPECT_TRUE(side.first);
  EXPECT_EQ(*side.second, "own");
  EXPECT_TRUE(here.first);
  EXPECT_TRUE(here.second);
}

}  // namespace
