#include "diff/limits.h"

namespace structural_diff {
namespace {
// The one process-wide table of running structural diffs.
std::counting_semaphore<kMaxConcurrentStructuralDiffs>& slots() {
  static std::counting_semaphore<kMaxConcurrentStructuralDiffs> s(kMaxConcurrentStructuralDiffs);
  return s;
}
}  // namespace

StructuralDiffSlot StructuralDiffSlot::acquire(const Deadline& deadline) {
  return StructuralDiffSlot(slots().try_acquire_until(deadline.at()));
}

StructuralDiffSlot::~StructuralDiffSlot() {
  if (held_) slots().release();
}

}  // namespace structural_diff
