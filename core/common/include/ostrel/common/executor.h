// The background-work owner of a program: a fixed set of worker threads that its context owns.
// Stopping drops queued tasks, asks running ones to stop and joins every worker, so no thread
// outlives what it uses.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace ostrel {

class TaskExecutor {
 public:
  using Task = std::function<void(std::stop_token)>;

  explicit TaskExecutor(std::size_t threads = 1);
  ~TaskExecutor();  // stop()
  TaskExecutor(const TaskExecutor&) = delete;
  TaskExecutor& operator=(const TaskExecutor&) = delete;

  // Queues a task; false (and the task is dropped) once stopping has begun. A long task should
  // return soon after its stop token fires.
  bool post(Task task);

  // Drops what is queued, signals the running tasks and joins the workers. Idempotent.
  void stop();

  // Blocks until nothing is queued or running (for tests and orderly hand-overs).
  void wait_idle();

 private:
  void work(std::stop_token stop);

  std::mutex stop_mutex_;  // serialises stop() callers
  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::condition_variable idle_;
  std::deque<Task> queue_;
  std::size_t running_ = 0;
  bool stopping_ = false;
  std::vector<std::jthread> workers_;
};

}  // namespace ostrel
