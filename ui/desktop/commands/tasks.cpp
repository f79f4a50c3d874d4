/*
 * Runs queued task bodies on a pool of threads that starts empty and grows on demand. spawn queues
 * a job and each worker loops in work, taking the oldest; both share the queue, the running list
 * and the counters with the waiting methods under one mutex. The destructor lets the work finish,
 * then sets closing_ and joins.
 */
#include "commands/tasks.h"

#include <algorithm>

namespace ostrel::desktop::commands {

TaskHandle TaskGroup::spawn(std::function<void(std::stop_token)> body) {
  TaskHandle handle;
  std::lock_guard lock(mu_);
  queue_.push_back(Job{std::move(body), handle.state_});
  // A worker that was notified but has not woken yet still counts as idle, hence the comparison
  // with the queue length: with one idle worker and two queued jobs, 1 < 2 starts another thread.
  if (idle_workers_ < queue_.size() && workers_.size() < max_workers_) {
    workers_.emplace_back([this] { work(); });
  } else {
    wake_.notify_one();  // an idle worker takes it, or the next one to finish a task
  }
  return handle;
}

void TaskGroup::work() {
  std::unique_lock lock(mu_);
  for (;;) {
    ++idle_workers_;
    wake_.wait(lock, [&] { return closing_ || !queue_.empty(); });
    --idle_workers_;
    if (queue_.empty()) return;  // closing
    Job job = std::move(queue_.front());
    queue_.pop_front();
    // Listed under the same lock that took the job off the queue, so wait_all cannot find both
    // empty in between.
    running_.push_back(job.state);
    lock.unlock();
    job.body(job.state->stop.get_token());
    job.state->finished.store(true);
    job = Job{};  // what the task captured goes before the group is told it ended
    lock.lock();
    running_.remove_if([](const auto& s) { return s->finished.load(); });
    idle_cv_.notify_all();
  }
}

void TaskGroup::wait_all() {
  std::unique_lock lock(mu_);
  idle_cv_.wait(lock, [&] { return queue_.empty() && running_.empty(); });
}

void TaskGroup::stop_all() {
  {
    std::lock_guard lock(mu_);
    for (auto& job : queue_) job.state->stop.request_stop();
    for (auto& state : running_) state->stop.request_stop();
  }
  wait_all();
}

TaskGroup::~TaskGroup() {
  wait_all();
  {
    std::lock_guard lock(mu_);
    closing_ = true;
  }
  wake_.notify_all();
  for (auto& w : workers_) w.join();
}

}  // namespace ostrel::desktop::commands
