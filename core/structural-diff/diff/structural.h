#pragma once
// The structural diff of two parsed trees: pre-pass, route search per section, slider
// fixing, positions, hunks, and the rendered lines with their highlighted tokens.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "diff/changes.h"
#include "diff/limits.h"
#include "diff/sliders.h"
#include "diff/hunks.h"

namespace structural_diff {

inline constexpr std::size_t kGraphLimit = 3'000'000;
inline constexpr std::size_t kByteLimit = 1'000'000;
inline constexpr uint64_t kParseErrorLimit = UINT64_MAX;
inline constexpr uint32_t kContextLines = 3;

struct SemanticToken {
  std::string content;
  bool is_highlighted = false;
  std::string type;  // "text", "string", "type", "comment", "keyword", "error", "punctuation"
};

struct SemanticLine {
  enum Type : int32_t { Context = 0, Added = 1, Removed = 2, Modified = 3 };
  uint32_t old_line_no = 0;  // 1-based, 0 when the old side has no line
  uint32_t new_line_no = 0;
  Type type = Context;
  std::string content;
  std::vector<SemanticToken> tokens;
  std::string old_content;
  std::vector<SemanticToken> old_tokens;
};

struct SemanticHunk {
  std::string header;
  std::vector<SemanticLine> lines;
};

using TokenMap = std::unordered_map<uint32_t, std::vector<SemanticToken>>;

void precompute_tokens_by_line(const Syntax* node, const ChangeMap& map, TokenMap& tokens);

// Renders one merged hunk. `lhs_lines`/`rhs_lines` are the texts' lines.
SemanticHunk render_hunk(const Hunk& hunk, const std::vector<std::string_view>& lhs_lines,
                         const std::vector<std::string_view>& rhs_lines, TokenMap& lhs_tokens, TokenMap& rhs_tokens);

// Steps after parsing: no hunks when a section exceeds the graph limit or the deadline passes;
// an error when one of the steps' invariants breaks.
Result<std::optional<std::vector<SemanticHunk>>> diff_syntax(const std::vector<Syntax*>& lhs,
                                                             const std::vector<Syntax*>& rhs, std::string_view lhs_text,
                                                             std::string_view rhs_text,
                                                             NestedSliderPreference preference,
                                                             std::size_t graph_limit = kGraphLimit,
                                                             const Deadline* deadline = nullptr);

}  // namespace structural_diff
