#pragma once
// Sequence difference of two integer sequences by Wu's O(NP) algorithm.
#include <cstdint>
#include <optional>
#include <vector>

#include "diff/limits.h"

namespace structural_diff {

struct SeqOp {
  enum Kind : uint8_t { LeftOnly, Both, RightOnly };
  Kind kind;
  uint32_t left;   // index into the left sequence (LeftOnly, Both)
  uint32_t right;  // index into the right sequence (RightOnly, Both)
};

// Work bound of one call (path records); past it, or past the deadline, the call gives no
// result. Keeps a many-changes input from taking unbounded time and memory.
inline constexpr std::size_t kSeqDiffMaxRecords = 4'000'000;

std::optional<std::vector<SeqOp>> seq_diff(const std::vector<uint32_t>& left, const std::vector<uint32_t>& right,
                                           const Deadline* deadline = nullptr,
                                           std::size_t max_records = kSeqDiffMaxRecords);

}  // namespace structural_diff
