/*
 * Finds a grammar by its exact entry point name; null when none matches.
 */
#include "parse/grammar_registry.h"

namespace structural_diff {

const GrammarEntry* find_grammar(std::string_view entry_point) {
  for (const GrammarEntry& e : grammar_entries()) {
    if (entry_point == e.entry_point) return &e;
  }
  return nullptr;
}

}  // namespace structural_diff
