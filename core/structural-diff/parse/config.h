#pragma once
// Parser configuration of one language: grammar, atom node kinds, delimiter pairs, the
// compiled highlight query and the regions parsed with a second grammar.
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include <tree_sitter/api.h>

#include "parse/language.h"

namespace structural_diff {

struct QueryDeleter {
  void operator()(TSQuery* q) const { ts_query_delete(q); }
};
using QueryPtr = std::unique_ptr<TSQuery, QueryDeleter>;

struct TreeSitterSubLanguage {
  QueryPtr query;  // first capture of each match marks a node of the other language
  Language parse_as;
};

struct TreeSitterConfig {
  const TSLanguage* language = nullptr;
  std::unordered_set<std::string_view> atom_nodes;
  std::vector<std::pair<std::string_view, std::string_view>> delimiter_tokens;
  QueryPtr highlight_query;
  std::vector<TreeSitterSubLanguage> sub_languages;
};

// Whether this build has the grammar of `language`. Languages without one fall back to the
// text diff.
bool grammar_available(Language language);

// Entry point name of the language's grammar, e.g. "tree_sitter_cpp".
std::string_view grammar_entry_point(Language language);

// Builds a new configuration (nothing is cached). No value when this build has no grammar
// for the language. A query that does not compile is a build fault: it stops the program.
std::optional<TreeSitterConfig> from_language(Language language);

}  // namespace structural_diff
