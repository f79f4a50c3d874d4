// Command and stream tasks: one thread each, since they block on client locks and calls (a fixed
// pool could be exhausted by waiters). The group owns every thread and joins them.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <vector>
#include <functional>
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

// A pool that grows: a task goes to an idle worker, or to a new one when none is idle, so a
// task that blocks never holds up another. Workers stay for later tasks until the group ends.
class TaskGroup {
 public:
  TaskGroup() = default;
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
  std::size_t idle_workers_ = 0;
  bool closing_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace ostrel::desktop::commands
