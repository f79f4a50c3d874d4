// Content counts of the status engine; pure functions over bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace ostrel::git_core::status {

// Lines of a text content (LF, CRLF and lone CR end a line; an unterminated last line counts);
// nullopt for binary content (a NUL byte).
std::optional<uint32_t> count_text_lines(std::string_view content);

}  // namespace ostrel::git_core::status
