/*
 * Looks for a NUL first, then counts line endings in one pass over the bytes.
 */
#include "status/content_text.h"

namespace ostrel::git_core::status {

namespace {
bool has_nul(std::string_view s) { return s.find('\0') != std::string_view::npos; }
}  // namespace

std::optional<uint32_t> count_text_lines(std::string_view content) {
  if (has_nul(content)) return std::nullopt;
  uint32_t lines = 0;
  std::size_t i = 0;
  while (i < content.size()) {
    char c = content[i++];
    if (c == '\n') {
      ++lines;
    } else if (c == '\r') {
      // Consumes the LF of a CRLF pair with its CR, so "a\r\nb" gives 2, not 3.
      if (i < content.size() && content[i] == '\n') ++i;
      ++lines;
    }
  }
  // Empty content stays at 0, and back() needs that check first.
  if (!content.empty() && content.back() != '\n' && content.back() != '\r') ++lines;
  return lines;
}

}  // namespace ostrel::git_core::status
