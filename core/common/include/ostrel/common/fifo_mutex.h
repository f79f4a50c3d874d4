// A lock granted in arrival order, so a busy client cannot starve a waiting caller.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace ostrel {

class FifoMutex {
 public:
  void lock() {
    std::unique_lock lk(mu_);
    uint64_t ticket = next_++;
    cv_.wait(lk, [&] { return serving_ == ticket; });
  }
  void unlock() {
    {
      std::lock_guard lk(mu_);
      ++serving_;
    }
    cv_.notify_all();
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  uint64_t next_ = 0;
  uint64_t serving_ = 0;
};

}  // namespace ostrel
