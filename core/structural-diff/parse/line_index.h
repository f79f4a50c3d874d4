#pragma once
// Line positions of one text: lines split at "\n", the "\n" belonging to no line.
#include <cstdint>
#include <string_view>
#include <vector>

#include "syntax/tree.h"

namespace structural_diff {

class LineIndex {
 public:
  explicit LineIndex(std::string_view text);

  // One span per line from the line of `start` to the line of `end` (bytes, end exclusive);
  // an empty region gives one empty span.
  std::vector<LineSpan> spans(std::size_t start, std::size_t end) const;
  // The empty span at one byte offset.
  LineSpan empty_span_at(std::size_t offset) const;

 private:
  uint32_t line_of(std::size_t offset) const;
  std::size_t line_length(uint32_t line) const;

  std::size_t text_size_;
  std::vector<std::size_t> starts_;  // byte offset of each line's first byte
};

}  // namespace structural_diff
