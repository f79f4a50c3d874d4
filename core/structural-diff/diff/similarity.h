#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace structural_diff {

// Longest stretch (in characters, after the common prefix and suffix are removed) that is
// compared exactly. Longer texts compare their first stretch exactly and count the rest as
// edits, an upper bound on the distance, so two huge differing strings stay cheap.
inline constexpr std::size_t kSimilarityExactChars = 16384;

// Levenshtein distance in Unicode characters (bounded as above).
std::size_t levenshtein_distance(std::string_view a, std::string_view b);

// Normalised similarity × 100, rounded half away from zero, clamped to 0..255.
uint8_t levenshtein_pct(std::string_view a, std::string_view b);

}  // namespace structural_diff
