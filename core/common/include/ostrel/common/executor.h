// The background-work owner of a program: worker threads that its context owns, started as work
// arrives up to a bound. Stopping drops queued tasks, asks running ones to stop and joins every
// worker, so no thread outlives what it uses.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <limits>
#include <list>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace ostrel {

// What a caller keeps of one task: whether it ended, and a way to ask it to stop.
class TaskHandle {
 public:
  bool finished() const { return state_->finished.load(); }
  void abort() { state_->stop.request_stop(); }

 private:
  friend class TaskExecutor;
  struct State {
    std::stop_source stop;
    std::atomic<bool> finished{false};
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

class TaskExecutor {
 public:
  using Task = std::function<void(std::stop_token)>;
  // For tasks that each block until stopped (push streams): one worker per task.
  static constexpr std::size_t kUnbounded = std::numeric_limits<std::size_t>::max();

  // A task goes to an idle worker, or to a new one while fewer than `max_threads` run, or else
  // waits in the queue in arrival order. Workers stay for later tasks until the executor stops.
  explicit TaskExecutor(std::size_t max_threads = 1);
  ~TaskExecutor();  // stop()
  TaskExecutor(const TaskExecutor&) = delete;
  TaskExecutor& operator=(const TaskExecutor&) = delete;

  // Queues a task; false (and the task is dropped) once stopping has begun. A long task should
  // return soon after its stop token fires. Throws std::system_error, with the task not queued,
  // when it needs the first worker and no thread can be started.
  bool post(Task task);
  // As post, with a handle to watch or abort this one task; once stopping has begun the task is
  // dropped and its handle reads finished.
  TaskHandle spawn(Task task);

  // Blocks until nothing is queued or running (tasks may queue tasks while it waits).
  void wait_idle();
  // Asks every queued and running task to stop, then waits until each has returned; the executor
  // still takes tasks afterwards.
  void stop_tasks();
  // Drops what is queued, signals the running tasks and joins the workers. Idempotent.
  void stop();

 private:
  struct Job {
    Task body;
    std::shared_ptr<TaskHandle::State> state;
  };
  void work();
  void start_worker_for_queued();  // mutex_ held, a task just queued

  std::mutex stop_mutex_;  // serialises stop() callers
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<Job> queue_;
  std::list<std::shared_ptr<TaskHandle::State>> running_;
  const std::size_t max_threads_;
  std::size_t idle_workers_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace ostrel
