#pragma once
// Parsing both versions of a file with the language's grammar and converting the concrete
// trees into Syntax nodes (atoms and delimited lists) in the caller's arena.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <variant>
#include <vector>

#include <tree_sitter/api.h>

#include "parse/config.h"
#include "syntax/tree.h"

namespace structural_diff {

struct TreeDeleter {
  void operator()(TSTree* t) const { ts_tree_delete(t); }
};
using TreePtr = std::unique_ptr<TSTree, TreeDeleter>;

struct ParseOptions {
  ParseOptions() = default;
  ParseOptions(uint64_t bytes, uint64_t parse_errors,
               std::optional<std::chrono::steady_clock::time_point> until = std::nullopt)
      : byte_limit(bytes), parse_error_limit(parse_errors), deadline(until) {}

  uint64_t byte_limit = UINT64_MAX;
  uint64_t parse_error_limit = UINT64_MAX;
  // When set, a parse still running at this time is abandoned (ExceededTimeLimit), so a
  // caller's deadline also bounds tree-sitter's error recovery on hostile input.
  std::optional<std::chrono::steady_clock::time_point> deadline;
};

// Nesting deeper than this many tree-sitter levels is not converted: the caller falls back
// to the text diff instead of recursing the stack away.
inline constexpr uint32_t kMaxParseDepth = 2000;

struct ParseFailure {
  enum Kind { ExceededByteLimit, ExceededParseErrorLimit, ExceededDepthLimit, ExceededTimeLimit };
  Kind kind;
  uint64_t count;  // bytes of the larger input, error nodes of both trees, the depth cap, or 0

  // "ExceededByteLimit(1000001)" and the like.
  std::string debug() const;
};

struct TreePair {
  TreePtr lhs;
  TreePtr rhs;
};

struct SyntaxPair {
  std::vector<Syntax*> lhs;
  std::vector<Syntax*> rhs;
};

struct ToSyntaxResult {
  std::vector<Syntax*> nodes;
  std::size_t error_count = 0;
};

struct HighlightedNodeIds {
  std::unordered_set<const void*> keyword_ids;
  std::unordered_set<const void*> comment_ids;
  std::unordered_set<const void*> string_ids;
  std::unordered_set<const void*> type_ids;
};

std::variant<TreePair, ParseFailure> to_tree_with_limit(const ParseOptions& options, const TreeSitterConfig& config,
                                                        std::string_view lhs_src, std::string_view rhs_src);

// Always yields a tree; a grammar the runtime refuses stops the program
// ("Incompatible tree-sitter version").
TreePtr to_tree(std::string_view src, const TreeSitterConfig& config);

// The same, abandoned at `deadline`: no tree then.
TreePtr to_tree(std::string_view src, const TreeSitterConfig& config, std::chrono::steady_clock::time_point deadline);

// Converts both trees, numbers them (init_all_info) and checks the error limit. The error is
// numbering's internal failure.
std::variant<SyntaxPair, ParseFailure, ostrel::Error> to_syntax_with_limit(
    std::string_view lhs_src, std::string_view rhs_src, const TSTree& lhs_tree, const TSTree& rhs_tree,
    SyntaxArena& arena, const TreeSitterConfig& config, const ParseOptions& options);

// Top-level nodes and error count of one tree, or ExceededDepthLimit.
std::variant<ToSyntaxResult, ParseFailure> to_syntax(const TSTree& tree, std::string_view src, SyntaxArena& arena,
                                                     const TreeSitterConfig& config);

HighlightedNodeIds tree_highlights(const TSTree& tree, std::string_view src, const TreeSitterConfig& config);

}  // namespace structural_diff
