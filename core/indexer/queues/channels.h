// The queues between the indexer's threads: a bounded queue whose sender waits for room (file
// events), an unbounded one whose sender never waits (watcher commands), and a broadcast that
// tells a lagging receiver how it fell behind (published batches).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>

namespace ostrel::indexer::queues {

// Many senders, one receiver. Closing wakes everyone; a closed queue takes nothing more.
template <class T>
class Queue {
 public:
  explicit Queue(std::size_t capacity = 0) : capacity_(capacity) {}  // 0: unbounded

  // Waits while the queue is full; false once it is closed.
  bool send(T value) {
    std::unique_lock lock(mu_);
    room_.wait(lock, [&] { return closed_ || capacity_ == 0 || items_.size() < capacity_; });
    if (closed_) return false;
    items_.push_back(std::move(value));
    ready_.notify_one();
    return true;
  }

  // The next value, waiting until `deadline`; none on time-out or when closed and drained
  // (*closed tells which).
  template <class Clock, class Duration>
  std::optional<T> receive_until(std::chrono::time_point<Clock, Duration> deadline, bool* closed = nullptr) {
    return receive_until(deadline, std::stop_token(), closed);  // a token that is never stopped
  }

  // The same, also ending (with none) once `stop` is requested: a receiver that must notice a
  // stop needs no short deadline to poll for it.
  template <class Clock, class Duration>
  std::optional<T> receive_until(std::chrono::time_point<Clock, Duration> deadline, std::stop_token stop,
                                 bool* closed = nullptr) {
    std::unique_lock lock(mu_);
    ready_.wait_until(lock, stop, deadline, [&] { return closed_ || !items_.empty(); });
    if (closed) *closed = items_.empty() && closed_;
    if (items_.empty()) return std::nullopt;
    T v = std::move(items_.front());
    items_.pop_front();
    room_.notify_one();
    return v;
  }

  // Waits without a time limit; none once closed and drained.
  std::optional<T> receive() {
    std::unique_lock lock(mu_);
    ready_.wait(lock, [&] { return closed_ || !items_.empty(); });
    if (items_.empty()) return std::nullopt;
    T v = std::move(items_.front());
    items_.pop_front();
    room_.notify_one();
    return v;
  }

  void close() {
    std::lock_guard lock(mu_);
    closed_ = true;
    ready_.notify_all();
    room_.notify_all();
  }

  std::size_t size() const {
    std::lock_guard lock(mu_);
    return items_.size();
  }

 private:
  mutable std::mutex mu_;
  std::condition_variable_any ready_;  // any: a wait can also end on a stop request
  std::condition_variable room_;
  std::deque<T> items_;
  std::size_t capacity_;
  bool closed_ = false;
};

// Keeps the last `capacity` values; each receiver reads them in order from where it subscribed.
template <class T>
class Broadcast {
  struct Shared {
    std::mutex mu;
    std::condition_variable cv;
    std::deque<T> values;
    std::uint64_t first_seq = 0;  // sequence number of values.front()
    std::size_t capacity;
    bool closed = false;
  };

 public:
  enum class Status { kValue, kLagged, kClosed, kTimeout };

  class Receiver {
   public:
    Receiver() = default;
    // kValue with *out set; kLagged once after values were lost (the next call reads the oldest
    // one kept); kClosed after the last value once the sender is gone; kTimeout.
    Status receive_for(std::chrono::milliseconds timeout, T* out) {
      std::unique_lock lock(s_->mu);
      auto available = [&] { return next_ < s_->first_seq + s_->values.size() || s_->closed; };
      if (!s_->cv.wait_for(lock, timeout, available)) return Status::kTimeout;
      if (next_ < s_->first_seq) {
        next_ = s_->first_seq;
        return Status::kLagged;
      }
      if (next_ >= s_->first_seq + s_->values.size()) return Status::kClosed;
      *out = s_->values[next_ - s_->first_seq];
      ++next_;
      return Status::kValue;
    }

   private:
    friend class Broadcast;
    Receiver(std::shared_ptr<Shared> s, std::uint64_t next) : s_(std::move(s)), next_(next) {}
    std::shared_ptr<Shared> s_;
    std::uint64_t next_ = 0;
  };

  explicit Broadcast(std::size_t capacity) : s_(std::make_shared<Shared>()) { s_->capacity = capacity; }
  ~Broadcast() { close(); }
  Broadcast(const Broadcast&) = delete;
  Broadcast& operator=(const Broadcast&) = delete;

  void send(T value) {
    std::lock_guard lock(s_->mu);
    s_->values.push_back(std::move(value));
    if (s_->values.size() > s_->capacity) {
      s_->values.pop_front();
      ++s_->first_seq;
    }
    s_->cv.notify_all();
  }

  Receiver subscribe() {
    std::lock_guard lock(s_->mu);
    return Receiver(s_, s_->first_seq + s_->values.size());
  }

  void close() {
    std::lock_guard lock(s_->mu);
    s_->closed = true;
    s_->cv.notify_all();
  }

 private:
  std::shared_ptr<Shared> s_;
};

}  // namespace ostrel::indexer::queues
