#include "commands/tasks.h"

namespace ostrel::desktop::commands {

void TaskGroup::reap_finished_locked(std::list<Entry>& done) {
  for (auto it = tasks_.begin(); it != tasks_.end();) {
    if (it->state->finished.load()) {
      done.splice(done.end(), tasks_, it++);
    } else {
      ++it;
    }
  }
}

TaskHandle TaskGroup::spawn(std::function<void(std::stop_token)> body) {
  TaskHandle handle;
  std::list<Entry> done;
  {
    std::lock_guard lock(mu_);
    reap_finished_locked(done);
    auto state = handle.state_;
    tasks_.push_back(Entry{std::thread([state, body = std::move(body)] {
                             body(state->stop.get_token());
                             state->finished.store(true);
                           }),
                           state});
  }
  for (auto& e : done) e.thread.join();  // finished: returns at once
  return handle;
}

void TaskGroup::wait_all() {
  for (;;) {
    std::list<Entry> batch;
    {
      std::lock_guard lock(mu_);
      if (tasks_.empty()) return;
      batch.splice(batch.end(), tasks_);
    }
    for (auto& e : batch) e.thread.join();
  }
}

void TaskGroup::stop_all() {
  {
    std::lock_guard lock(mu_);
    for (auto& e : tasks_) e.state->stop.request_stop();
  }
  wait_all();
}

}  // namespace ostrel::desktop::commands
