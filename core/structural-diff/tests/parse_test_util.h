#pragma once
// Helpers for the parse tests: parse one text and show the resulting nodes compactly.
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "parse/config.h"
#include "parse/parse.h"

namespace structural_diff::testing {

// Atoms show as their content, lists as {open| children |close}.
inline std::string show(const Syntax* node) {
  if (node->is_atom()) return node->content;
  std::string out = "{" + node->open_content + "|";
  for (const Syntax* c : node->children) out += " " + show(c);
  return out + " |" + node->close_content + "}";
}

inline std::string show(const std::vector<Syntax*>& nodes) {
  std::string out;
  for (const Syntax* n : nodes) out += (out.empty() ? "" : " ") + show(n);
  return out;
}

struct Parsed {
  TreePtr tree;
  ToSyntaxResult result;
};

inline Parsed parse(Language language, std::string_view src, SyntaxArena& arena) {
  auto config = from_language(language);
  EXPECT_TRUE(config.has_value());
  Parsed p;
  p.tree = to_tree(src, *config);
  auto r = to_syntax(*p.tree, src, arena, *config);
  EXPECT_TRUE(std::holds_alternative<ToSyntaxResult>(r)) << std::get<ParseFailure>(r).debug();
  if (auto* ok = std::get_if<ToSyntaxResult>(&r)) p.result = std::move(*ok);
  return p;
}

// Depth-first search for the first atom with this content.
inline const Syntax* find_atom(const std::vector<Syntax*>& nodes, std::string_view content) {
  std::vector<const Syntax*> stack(nodes.rbegin(), nodes.rend());
  while (!stack.empty()) {
    const Syntax* n = stack.back();
    stack.pop_back();
    if (n->is_atom()) {
      if (n->content == content) return n;
      continue;
    }
    for (auto it = n->children.rbegin(); it != n->children.rend(); ++it) stack.push_back(*it);
  }
  return nullptr;
}

}  // namespace structural_diff::testing
