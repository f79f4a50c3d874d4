#include "ostrel/common/executor.h"

#include <algorithm>

namespace ostrel {

TaskExecutor::TaskExecutor(std::size_t max_threads) : max_threads_(std::max<std::size_t>(max_threads, 1)) {}

TaskExecutor::~TaskExecutor() { stop(); }

bool TaskExecutor::post(Task task) {
  std::lock_guard lock(mutex_);
  if (stopping_) return false;
  queue_.push_back(Job{std::move(task), std::make_shared<TaskHandle::State>()});
  start_worker_for_queued();
  return true;
}

TaskHandle TaskExecutor::spawn(Task task) {
  TaskHandle handle;
  std::lock_guard lock(mutex_);
  if (stopping_) {
    handle.state_->finished.store(true);
    return handle;
  }
  queue_.push_back(Job{std::move(task), handle.state_});
  start_worker_for_queued();
  return handle;
}

void TaskExecutor::start_worker_for_queued() {
  if (idle_workers_ >= queue_.size() || workers_.size() >= max_threads_) {
    wake_.notify_one();  // an idle worker takes it, or the next one to finish a task
    return;
  }
  try {
    workers_.emplace_back([this] { work(); });
  } catch (...) {
    // A task left queued with no worker at all would never run, and whoever waits for it would
    // wait for ever; with workers, the next one free takes it.
    if (workers_.empty()) {
      queue_.pop_back();
      throw;
    }
  }
}

void TaskExecutor::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_workers_;
    wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    --idle_workers_;
    if (stopping_) return;
    Job job = std::move(queue_.front());
    queue_.pop_front();
    running_.push_back(job.state);
    lock.unlock();
    job.body(job.state->stop.get_token());
    job.state->finished.store(true);
    job = Job{};  // what the task captured goes before anyone is told it ended
    lock.lock();
    running_.remove_if([](const auto& s) { return s->finished.load(); });
    if (queue_.empty() && running_.empty()) idle_.notify_all();
  }
}

void TaskExecutor::wait_idle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return (queue_.empty() && running_.empty()) || (stopping_ && running_.empty()); });
}

void TaskExecutor::stop_tasks() {
  {
    std::lock_guard lock(mutex_);
    for (auto& job : queue_) job.state->stop.request_stop();
    for (auto& state : running_) state->stop.request_stop();
  }
  wait_idle();
}

void TaskExecutor::stop() {
  std::lock_guard stopping(stop_mutex_);
  std::vector<std::thread> workers;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    for (auto& job : queue_) job.state->finished.store(true);
    queue_.clear();
    for (auto& state : running_) state->stop.request_stop();
    workers.swap(workers_);
  }
  wake_.notify_all();
  for (auto& w : workers) w.join();
  std::lock_guard lock(mutex_);
  idle_.notify_all();
}

}  // namespace ostrel
