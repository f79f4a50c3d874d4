#pragma once
// Bounds of one structural diff: a wall-clock deadline checked inside the long loops, and a
// process-wide cap on how many structural diffs run at once. A diff that cannot get a slot
// or passes its deadline gives no result, and the caller shows the text diff instead.
#include <chrono>
#include <semaphore>
#include <stdexcept>

namespace structural_diff {

inline constexpr int kMaxConcurrentStructuralDiffs = 2;
inline constexpr std::chrono::milliseconds kStructuralDiffDeadline{5000};

struct DeadlineExceeded : std::runtime_error {
  DeadlineExceeded() : std::runtime_error("structural diff deadline exceeded") {}
};

class Deadline {
 public:
  using Clock = std::chrono::steady_clock;
  explicit Deadline(Clock::time_point at) : at_(at) {}
  static Deadline after(Clock::duration d) { return Deadline(Clock::now() + d); }
  Clock::time_point at() const { return at_; }
  bool passed() const { return Clock::now() >= at_; }
  void check() const {
    if (passed()) throw DeadlineExceeded();
  }

 private:
  Clock::time_point at_;
};

inline void check_deadline(const Deadline* d) {
  if (d) d->check();
}

// One running structural diff's slot; released on destruction.
class StructuralDiffSlot {
 public:
  StructuralDiffSlot(const StructuralDiffSlot&) = delete;
  StructuralDiffSlot& operator=(const StructuralDiffSlot&) = delete;
  StructuralDiffSlot(StructuralDiffSlot&& o) noexcept : held_(o.held_) { o.held_ = false; }
  ~StructuralDiffSlot();
  bool held() const { return held_; }

  // Waits for a free slot until the deadline; the result holds none when it passed first.
  static StructuralDiffSlot acquire(const Deadline& deadline);

 private:
  explicit StructuralDiffSlot(bool held) : held_(held) {}
  bool held_ = false;
};

}  // namespace structural_diff
