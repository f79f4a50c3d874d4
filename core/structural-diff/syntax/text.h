#pragma once
// Small Unicode helpers over UTF-8 text. Invalid bytes decode as single units so any input
// can be compared; nothing here allocates per character beyond the output vectors.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace structural_diff {

// Decodes one character at text[i]; advances i. Invalid bytes give 0xDC00 + byte.
char32_t decode_utf8(std::string_view text, std::size_t& i);

std::vector<char32_t> to_code_points(std::string_view text);

bool is_unicode_whitespace(char32_t c);
// Unicode alphabetic or numeric (decimal, letter and other numbers).
bool is_alphanumeric(char32_t c);

// Removes leading Unicode white space.
std::string_view trim_start(std::string_view text);

}  // namespace structural_diff
