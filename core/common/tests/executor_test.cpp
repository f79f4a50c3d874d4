#include "ostrel/common/executor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "ostrel/common/error.h"
#include "ostrel/common/rpc/status.h"

namespace {

TEST(TaskExecutor, RunsQueuedTasksAndWaitsForIdle) {
  ostrel::TaskExecutor executor(3);
  std::atomic<int> done{0};
  for (int i = 0; i < 100; ++i) {
    ASSERT_TRUE(executor.post([&](std::stop_token) { done.fetch_add(1); }));
  }
  executor.wait_idle();
  EXPECT_EQ(done.load(), 100);
}

TEST(TaskExecutor, StopSignalsRunningTasksJoinsAndRefusesNewOnes) {
  std::atomic<bool> started{false}, saw_stop{false};
  ostrel::TaskExecutor executor(1);
  ASSERT_TRUE(executor.post([&](std::stop_token stop) {
    started = true;
    while (!stop.stop_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    saw_stop = true;
  }));
  std::atomic<bool> queued_ran{false};
  ASSERT_TRUE(executor.post([&](std::stop_token) { queued_ran = true; }));
  while (!started) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  executor.stop();
  EXPECT_TRUE(saw_stop);     // the running task was asked to stop and joined
  EXPECT_FALSE(queued_ran);  // the queued one was dropped
  EXPECT_FALSE(executor.post([](std::stop_token) {}));
  executor.stop();  // a second stop is harmless
  executor.wait_idle();
}

TEST(ErrorModel, ResultCarriesValueOrErrorAndConvertsAtTheBoundary) {
  ostrel::Result<int> good = 7;
  ASSERT_TRUE(good.ok());
  EXPECT_EQ(*good, 7);
  EXPECT_TRUE(ostrel::to_grpc_status(good).ok());

  ostrel::Result<int> bad = ostrel::failed_precondition("hunk changed");
  ASSERT_FALSE(bad.ok());
  grpc::Status status = ostrel::to_grpc_status(bad);
  EXPECT_EQ(status.error_code(), grpc::StatusCode::FAILED_PRECONDITION);
  EXPECT_EQ(status.error_message(), "hunk changed");
  EXPECT_EQ(ostrel::to_grpc_status(ostrel::Error{ostrel::ErrorCode::kUnauthenticated, "x"}).error_code(),
            grpc::StatusCode::UNAUTHENTICATED);
}

}  // namespace
