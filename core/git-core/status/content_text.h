// Content comparisons and counts of the status engine; pure functions over bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace ostrel::git_core::status {

// True when both contents hold the same text once CRLF and lone CR read as LF; binary (NUL)
// contents are never the same text.
bool same_text_after_normalizing_eol(std::string_view left, std::string_view right);

// Lines of a text content (LF, CRLF and lone CR end a line; an unterminated last line counts);
// nullopt for binary content (a NUL byte).
std::optional<uint32_t> count_text_lines(std::string_view content);

}  // namespace ostrel::git_core::status
