#pragma once
// Moves novel runs to the position that reads best, after all sections are searched.
#include <optional>
#include <vector>

#include "diff/changes.h"

namespace structural_diff {

// Which pair of nested, equal delimiters shows as novel: the outer one (Lisps, JSON, …) or the inner one.
enum class NestedSliderPreference : uint8_t { Inner, Outer };

// Fails when a node has no change recorded.
Result<> fix_all_sliders(NestedSliderPreference preference, const std::vector<Syntax*>& nodes, ChangeMap& map);

std::optional<LineSpan> first_line_span(const Syntax* node);
std::optional<LineSpan> last_line_span(const Syntax* node);
bool is_novel_deep(const Syntax* node, const ChangeMap& map);

}  // namespace structural_diff
