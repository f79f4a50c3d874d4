// Command and stream tasks on threads the group owns and joins. Commands block on client locks
// and calls, so the pool is wide; it is bounded all the same, and tasks beyond it wait their turn.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <vector>
#include <functional>
#include <limits>
#include <list>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

namespace ostrel::desktop::commands {

// What a subscription keeps of a task: whether it finished, and a way to abort it.
class TaskHandle {
 public:
  bool finished() const { return state_->finished.load(); }
  void abort() { state_->stop.request_stop(); }

 private:
  friend class TaskGroup;
  struct State {
    std::stop_source stop;
    std::atomic<bool> finished{false};
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

// The workers of the application's command tasks: enough that a few blocked commands (a clone,
// callers waiting for a busy client) leave room for the rest, few enough that a burst of commands
// costs a bounded number of threads.
inline constexpr std::size_t kCommandWorkers = 64;

// A pool that grows up to `max_workers`: a task goes to an idle worker, or to a new one when none is
// idle, or else waits in the queue, in arrival order. Workers stay for later tasks until the group
// ends.
class TaskGroup {
 public:
  explicit TaskGroup(std::size_t max_workers = std::numeric_limits<std::size_t>::max()) : max_workers_(max_workers) {}
  ~TaskGroup();
  TaskGroup(const TaskGroup&) = delete;
  TaskGroup& operator=(const TaskGroup&) = delete;

  TaskHandle spawn(std::function<void(std::stop_token)> body);
  // Waits until no task is queued or running (tasks may start tasks while it waits).
  void wait_all();
  // Asks every queued and running task to stop, then waits.
  void stop_all();

 private:
  struct Job {
    std::function<void(std::stop_token)> body;
    std::shared_ptr<TaskHandle::State> state;
  };
  void work();

  std::mutex mu_;
  std::condition_variable wake_, idle_cv_;
  std::deque<Job> queue_;
  std::list<std::shared_ptr<TaskHandle::State>> running_;
  const std::size_t max_workers_;
  std::size_t idle_workers_ = 0;
  bool closing_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace ostrel::desktop::commands
