// The records of the diff views: text hunks, and semantic hunks with their highlighted tokens.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/record.h"

namespace ostrel::desktop::commands::diff {

// Carries diff replies on their way to JSON: the conversion functions in diff_commands.cpp fill
// these aggregates, and each fields() pairs a JSON key with the member that supplies it. Text
// hunks hold operations, while semantic hunks hold lines that in turn hold tokens. The keys are
// literals of their own, so renaming a member does not rename its key.
struct DiffHunkOpPayload {
  std::int32_t kind = 0;
  std::string value;
  static constexpr auto fields() {
    using R = DiffHunkOpPayload;
    return std::tuple{field("kind", &R::kind), field("value", &R::value)};
  }
};

// Built by position from four integers of one type, so swapping two of these members would still
// compile and would mix up the numbers.
struct DiffHunkPayload {
  std::int32_t old_start = 0;
  std::int32_t old_lines = 0;
  std::int32_t new_start = 0;
  std::int32_t new_lines = 0;
  std::vector<DiffHunkOpPayload> ops;
  static constexpr auto fields() {
    using R = DiffHunkPayload;
    return std::tuple{field("old_start", &R::old_start), field("old_lines", &R::old_lines),
                      field("new_start", &R::new_start), field("new_lines", &R::new_lines), field("ops", &R::ops)};
  }
};

struct SyntaxTokenPayload {
  std::string content;
  bool is_highlighted = false;
  std::string token_type;
  static constexpr auto fields() {
    using R = SyntaxTokenPayload;
    return std::tuple{field("content", &R::content), field("is_highlighted", &R::is_highlighted),
                      field("token_type", &R::token_type)};
  }
};

// Also filled by position: the two line numbers and the change type share one type, so their order
// matters.
struct SemanticLinePayload {
  std::int32_t old_line_no = 0;
  std::int32_t new_line_no = 0;
  std::int32_t change_type = 0;
  std::string content;
  std::vector<SyntaxTokenPayload> tokens;
  // Holds no value when the reply's old text is an empty string.
  std::optional<std::string> old_content;
  std::vector<SyntaxTokenPayload> old_tokens;
  static constexpr auto fields() {
    using R = SemanticLinePayload;
    return std::tuple{field("old_line_no", &R::old_line_no), field("new_line_no", &R::new_line_no),
                      field("change_type", &R::change_type), field("content", &R::content),
                      field("tokens", &R::tokens),           field("old_content", &R::old_content),
                      field("old_tokens", &R::old_tokens)};
  }
};

struct SemanticHunkPayload {
  std::string header;
  std::vector<SemanticLinePayload> lines;
  static constexpr auto fields() {
    using R = SemanticHunkPayload;
    return std::tuple{field("header", &R::header), field("lines", &R::lines)};
  }
};

}  // namespace ostrel::desktop::commands::diff
