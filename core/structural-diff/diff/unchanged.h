#pragma once
// Pre-pass before the route search: marks plainly unchanged regions and cuts the rest into
// independent sections.
#include <tuple>
#include <vector>

#include "diff/changes.h"
#include "diff/limits.h"

namespace structural_diff {

struct Section {
  std::vector<Syntax*> lhs;
  std::vector<Syntax*> rhs;
};

enum class ChangeState : uint8_t { UnchangedDelimiters, UnchangedTree, MaybeChanged };

struct SplitEntry {
  ChangeState state;
  std::vector<Syntax*> lhs;
  std::vector<Syntax*> rhs;
};

inline constexpr uint32_t kDefaultTinyThreshold = 10;

// KLM_TINY_THRESHOLD when it is a valid u32 ("+" allowed, digits only), else 10.
uint32_t tiny_threshold_from(const char* value);
uint32_t tiny_threshold();

Result<std::vector<Section>> mark_unchanged(const std::vector<Syntax*>& lhs, const std::vector<Syntax*>& rhs,
                                            ChangeMap& map, const Deadline* deadline = nullptr);

// Whether anything was marked, and the nodes left between the unchanged ends.
using Shrunk = std::tuple<bool, std::vector<Syntax*>, std::vector<Syntax*>>;
Result<Shrunk> shrink_unchanged_at_ends(std::vector<Syntax*> lhs, std::vector<Syntax*> rhs, ChangeMap& map);

bool is_mostly_unchanged_list(const Syntax* lhs, const Syntax* rhs);

std::vector<SplitEntry> split_unchanged_toplevel(const std::vector<Syntax*>& lhs, const std::vector<Syntax*>& rhs,
                                                 uint32_t threshold, const Deadline* deadline = nullptr);
std::vector<SplitEntry> split_unchanged_singleton_list(const std::vector<Syntax*>& lhs, const std::vector<Syntax*>& rhs,
                                                       uint32_t threshold, const Deadline* deadline = nullptr);

}  // namespace structural_diff
