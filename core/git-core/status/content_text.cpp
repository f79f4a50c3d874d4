#include "status/content_text.h"

namespace ostrel::git_core::status {

namespace {
bool has_nul(std::string_view s) { return s.find('\0') != std::string_view::npos; }

// Next character with CRLF and lone CR read as LF; advances i.
char next_normalized(std::string_view s, std::size_t& i) {
  char c = s[i++];
  if (c == '\r') {
    if (i < s.size() && s[i] == '\n') ++i;
    return '\n';
  }
  return c;
}
}  // namespace

bool same_text_after_normalizing_eol(std::string_view left, std::string_view right) {
  if (has_nul(left) || has_nul(right)) return false;
  if (left == right) return true;
  std::size_t i = 0, j = 0;
  while (i < left.size() && j < right.size()) {
    if (next_normalized(left, i) != next_normalized(right, j)) return false;
  }
  return i == left.size() && j == right.size();
}

std::optional<uint32_t> count_text_lines(std::string_view content) {
  if (has_nul(content)) return std::nullopt;
  uint32_t lines = 0;
  std::size_t i = 0;
  while (i < content.size()) {
    char c = content[i++];
    if (c == '\n') {
      ++lines;
    } else if (c == '\r') {
      if (i < content.size() && content[i] == '\n') ++i;
      ++lines;
    }
  }
  if (!content.empty() && content.back() != '\n' && content.back() != '\r') ++lines;
  return lines;
}

}  // namespace ostrel::git_core::status
