#pragma once
// Bounds of one structural diff: a wall-clock deadline checked inside the long loops, and a
// process-wide cap on how many structural diffs run at once. A diff that cannot get a slot
// or passes its deadline gives no result, and the caller shows the text diff instead.
#include <chrono>
#include <semaphore>

namespace structural_diff {

inline constexpr int kMaxConcurrentStructuralDiffs = 2;
inline constexpr std::chrono::milliseconds kStructuralDiffDeadline{5000};

class Deadline {
 public:
  using Clock = std::chrono::steady_clock;
  explicit Deadline(Clock::time_point at) : at_(at) {}
  static Deadline after(Clock::duration d) { return Deadline(Clock::now() + d); }
  Clock::time_point at() const { return at_; }
  bool passed() const { return Clock::now() >= at_; }

 private:
  Clock::time_point at_;
};

// The long loops ask this now and then and stop with no result once it says yes.
inline bool deadline_passed(const Deadline* d) { return d && d->passed(); }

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
