// Command and stream tasks: one thread each, since they block on client locks and calls (a fixed
// pool could be exhausted by waiters). The group owns every thread and joins them.
#pragma once

#include <atomic>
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

class TaskGroup {
 public:
  TaskGroup() = default;
  ~TaskGroup() { wait_all(); }
  TaskGroup(const TaskGroup&) = delete;
  TaskGroup& operator=(const TaskGroup&) = delete;

  TaskHandle spawn(std::function<void(std::stop_token)> body);
  // Waits until every task has ended (tasks may start tasks while it waits).
  void wait_all();
  // Asks every task to stop, then waits.
  void stop_all();

 private:
  struct Entry {
    std::thread thread;
    std::shared_ptr<TaskHandle::State> state;
  };
  void reap_finished_locked(std::list<Entry>& done);

  std::mutex mu_;
  std::list<Entry> tasks_;
};

}  // namespace ostrel::desktop::commands
