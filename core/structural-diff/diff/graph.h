#pragma once
// Diff graph and cheapest-route search over one section of possibly changed nodes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "diff/changes.h"
#include "diff/limits.h"

namespace structural_diff {

struct Edge {
  enum Kind : uint8_t {
    UnchangedNode,
    EnterUnchangedDelimiter,
    ReplacedComment,
    ReplacedString,
    NovelAtomLHS,
    NovelAtomRHS,
    EnterNovelDelimiterLHS,
    EnterNovelDelimiterRHS,
  };
  Kind kind = NovelAtomLHS;
  bool probably_punctuation = false;  // UnchangedNode
  uint8_t levenshtein_pct = 0;        // ReplacedComment / ReplacedString
  uint32_t depth_difference = 0;      // UnchangedNode / EnterUnchangedDelimiter

  uint32_t cost() const;
  std::string dbg() const;
};

inline constexpr std::size_t kDefaultGraphLimit = 3'000'000;

enum class SearchResult : uint8_t { Ok, ExceededGraphLimit, DeadlinePassed };

// Finds the cheapest route for the section starting at lhs / rhs (either may be null) and
// writes every node's change. On ExceededGraphLimit and DeadlinePassed the map is left untouched;
// an error is a broken invariant of the search.
Result<SearchResult> mark_syntax(const Syntax* lhs, const Syntax* rhs, ChangeMap& map, std::size_t graph_limit,
                                 const Deadline* deadline = nullptr);

}  // namespace structural_diff
