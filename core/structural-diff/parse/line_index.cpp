/*
 * Records where each line starts in one pass, then turns byte offsets into line and column spans
 * by binary search. Columns are bytes from the line start.
 */
#include "parse/line_index.h"

#include <algorithm>

namespace structural_diff {

LineIndex::LineIndex(std::string_view text) : text_size_(text.size()) {
  starts_.push_back(0);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') starts_.push_back(i + 1);
  }
}

uint32_t LineIndex::line_of(std::size_t offset) const {
  const auto it = std::upper_bound(starts_.begin(), starts_.end(), offset);
  return static_cast<uint32_t>((it - starts_.begin()) - 1);
}

std::size_t LineIndex::line_length(uint32_t line) const {
  const std::size_t start = starts_[line];
  const std::size_t end = line + 1 < starts_.size() ? starts_[line + 1] - 1 : text_size_;
  return end - start;
}

LineSpan LineIndex::empty_span_at(std::size_t offset) const {
  const uint32_t line = line_of(offset);
  const auto col = static_cast<uint32_t>(offset - starts_[line]);
  return LineSpan{line, col, col};
}

std::vector<LineSpan> LineIndex::spans(std::size_t start, std::size_t end) const {
  if (end <= start) return {empty_span_at(start)};
  const uint32_t first = line_of(start);
  const uint32_t last = line_of(end);
  std::vector<LineSpan> out;
  out.reserve(last - first + 1);
  for (uint32_t line = first; line <= last; ++line) {
    const auto begin_col = line == first ? static_cast<uint32_t>(start - starts_[line]) : 0u;
    const auto end_col =
        line == last ? static_cast<uint32_t>(end - starts_[line]) : static_cast<uint32_t>(line_length(line));
    out.push_back(LineSpan{line, begin_col, end_col});
  }
  return out;
}

}  // namespace structural_diff
