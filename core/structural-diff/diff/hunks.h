/*
 * The usual path is opposite_positions for each side, matched_pos_to_hunks on the same entries,
 * then merge_adjacent with both maps. add_context can widen the pairs of a finished hunk, and it
 * relies on the two functions that extend alignment above and below.
 */
#pragma once
// Groups the two sides' match entries into hunks of aligned line pairs.
#include <cstdint>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "diff/matched_pos.h"

namespace structural_diff {

using OptLine = std::optional<uint32_t>;
using LinePair = std::pair<OptLine, OptLine>;
using OppositeMap = std::unordered_map<uint32_t, std::set<uint32_t>>;

enum class Side : uint8_t { Left, Right };

// Either half of a pair may be absent when a line has no partner. The novel sets cover only lines
// that appear in the pairs, so they tell changed lines from ones shown just for alignment.
struct Hunk {
  std::vector<LinePair> lines;
  std::set<uint32_t> novel_lhs;
  std::set<uint32_t> novel_rhs;

  static Hunk merge(const Hunk& first, const Hunk& second);
};

OppositeMap opposite_positions(const std::vector<MatchedPos>& entries);
std::pair<std::set<uint32_t>, std::set<uint32_t>> lines_with_novel(const std::vector<MatchedPos>& lhs,
                                                                   const std::vector<MatchedPos>& rhs);
// Without prev_opposite the lowest opposite line is returned.
OptLine next_opposite(uint32_t line, const OppositeMap& map, OptLine prev_opposite);

// Fails when an unchanged entry of one side has no unchanged partner on the other.
Result<std::vector<Hunk>> matched_pos_to_hunks(const std::vector<MatchedPos>& lhs, const std::vector<MatchedPos>& rhs);

std::vector<Hunk> merge_adjacent(const std::vector<Hunk>& hunks, const OppositeMap& lhs_map, const OppositeMap& rhs_map,
                                 uint32_t lhs_count, uint32_t rhs_count, uint32_t context);

std::vector<LinePair> add_context(const std::vector<LinePair>& pairs, const OppositeMap& lhs_map,
                                  const OppositeMap& rhs_map, uint32_t lhs_count, uint32_t rhs_count, uint32_t context);

// Candidates run away from the hunk: descending here, ascending in after_with_opposites.
std::vector<LinePair> before_with_opposites(const std::vector<uint32_t>& candidates, const OppositeMap& map);
std::vector<LinePair> after_with_opposites(const std::vector<uint32_t>& candidates, const OppositeMap& map,
                                           OptLine prev_opposite, uint32_t opposite_bound);

}  // namespace structural_diff
