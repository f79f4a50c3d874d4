#include "ostrel/common/executor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <string>

#include "ostrel/common/error.h"
#include "ostrel/common/rpc/status.h"
#include "ostrel/common/testing/wait.h"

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

// Threads of this process, as the kernel counts them.
int thread_count() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
  return -1;
}

// A burst of tasks that all block: no more workers than the bound, the rest wait their turn, and
// every task runs once the blocked ones go on.
TEST(TaskExecutor, BurstRunsEveryTaskOnBoundedWorkers) {
  using namespace std::chrono_literals;
  constexpr int kTasks = 2000;
  constexpr std::size_t kWorkers = 4;
  const int before = thread_count();
  std::atomic<int> started{0}, finished{0};
  std::promise<void> open;
  std::shared_future<void> gate = open.get_future().share();
  {
    ostrel::TaskExecutor tasks(kWorkers);
    for (int i = 0; i < kTasks; ++i)
      tasks.spawn([&, gate](std::stop_token) {
        ++started;
        gate.wait();
        ++finished;
      });
    EXPECT_LE(thread_count(), before + static_cast<int>(kWorkers));
    ASSERT_TRUE(ostrel::testing::wait_until([&] { return started == static_cast<int>(kWorkers); }, 10s));
    open.set_value();
    tasks.wait_idle();
    EXPECT_EQ(finished, kTasks);
    EXPECT_LE(thread_count(), before + static_cast<int>(kWorkers));
  }
  // The workers are joined with the executor; a joined thread leaves the process's task list a
  // moment after its join returns.
  EXPECT_TRUE(ostrel::testing::wait_until([&] { return thread_count() <= before; }, 10s)) << thread_count();
}

// One task's handle stops that task alone; stopping every task leaves the executor taking more, and
// a task handed over after the executor stopped reads finished without running.
TEST(TaskExecutor, HandlesStopOneTaskAndStoppedExecutorsRunNothing) {
  using namespace std::chrono_literals;
  ostrel::TaskExecutor tasks(ostrel::TaskExecutor::kUnbounded);
  auto until_stopped = [](std::atomic<bool>& saw) {
    return [&saw](std::stop_token stop) {
      while (!stop.stop_requested()) std::this_thread::sleep_for(1ms);
      saw = true;
    };
  };
  std::atomic<bool> first{false}, second{false};
  ostrel::TaskHandle a = tasks.spawn(until_stopped(first));
  ostrel::TaskHandle b = tasks.spawn(until_stopped(second));
  a.abort();
  ASSERT_TRUE(ostrel::testing::wait_until([&] { return a.finished(); }, 10s));
  EXPECT_TRUE(first);
  EXPECT_FALSE(b.finished());
  EXPECT_FALSE(second);

  tasks.stop_tasks();
  EXPECT_TRUE(b.finished());
  EXPECT_TRUE(second);
  std::atomic<bool> later{false};
  ASSERT_TRUE(tasks.post([&](std::stop_token) { later = true; }));
  tasks.wait_idle();
  EXPECT_TRUE(later);

  tasks.stop();
  std::atomic<bool> ran{false};
  ostrel::TaskHandle dropped = tasks.spawn([&](std::stop_token) { ran = true; });
  EXPECT_TRUE(dropped.finished());
  EXPECT_FALSE(ran);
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
