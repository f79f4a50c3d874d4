#pragma once
// Text predicates of tree-sitter queries (#eq?, #match?, #any-of? and their negated and
// "any-" forms). The C runtime returns matches without checking them; a highlight query
// such as ((identifier) @constant (#match? @constant "^[A-Z]")) would otherwise mark every
// identifier.
#include <memory>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include <tree_sitter/api.h>

namespace structural_diff {

// The source text a node spans, empty when the node lies outside the source.
std::string_view node_text(TSNode node, std::string_view src);

class QueryPredicates {
 public:
  explicit QueryPredicates(const TSQuery* query);

  // Whether every text predicate of the match's pattern holds for the captured text.
  bool satisfied(const TSQueryMatch& match, std::string_view src) const;

 private:
  struct Predicate {
    enum Kind { Eq, Match, AnyOf } kind;
    bool negated = false;
    bool any = false;  // quantified captures: one node suffices instead of all
    uint32_t capture = 0;
    bool other_is_capture = false;
    uint32_t other_capture = 0;
    std::string text;                   // Eq with a literal
    std::vector<std::string> values;    // AnyOf
    std::shared_ptr<std::regex> regex;  // Match; null when the pattern does not compile
  };

  bool holds(const Predicate& p, const TSQueryMatch& match, std::string_view src) const;

  std::vector<std::vector<Predicate>> by_pattern_;
};

}  // namespace structural_diff
