#pragma once
// A toy tokenizer that turns C-, JSON- and Lisp-like snippets into syntax trees with real
// line spans, so the diff tests read like code instead of hand-wired nodes.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "diff/changes.h"
#include "diff/structural.h"
#include "syntax/tree.h"

namespace structural_diff::test {

std::vector<Syntax*> toy_parse(SyntaxArena& arena, std::string_view text);

struct ToyTrees {
  SyntaxArena arena;
  std::string lhs_text, rhs_text;
  std::vector<Syntax*> lhs, rhs;
};

// Parses both texts and numbers the trees.
std::unique_ptr<ToyTrees> toy_pair(std::string_view lhs, std::string_view rhs);

// nth (0-based) node in pre-order whose atom content or list open delimiter equals text.
Syntax* find(const std::vector<Syntax*>& roots, std::string_view text, int nth = 0);

// Compact text of hunks: one line per row, "old new T content" ("-" for no line).
std::string render(const std::vector<SemanticHunk>& hunks);

// Full structural diff of two snippets; no result when the graph limit is exceeded.
std::optional<std::vector<SemanticHunk>> toy_diff(std::string_view lhs, std::string_view rhs,
                                                  NestedSliderPreference pref = NestedSliderPreference::Inner,
                                                  std::size_t graph_limit = kGraphLimit,
                                                  const Deadline* deadline = nullptr);

// Change kind name of a node in the map ("Unchanged", "Novel", "ReplacedComment", "ReplacedString", "-").
std::string change_name(const ChangeMap& map, const Syntax* node);

}  // namespace structural_diff::test
