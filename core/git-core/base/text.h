// Text helpers of the git service: Unicode white-space trimming (both ends as a copy, one end as a
// view), line splitting, signed decimal reading, ASCII case, and new ids.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::git_core {

// Unicode white space (the set Rust-style trimming uses: ASCII space and controls 9-13, U+0085,
// U+00A0, U+1680, U+2000-U+200A, U+2028, U+2029, U+202F, U+205F, U+3000) at both ends removed.
std::string trim_ws(std::string_view s);
bool is_unicode_ws_only(std::string_view s);

// A random UUID version 4, hyphenated lower case.
std::string new_uuid_v4();

// Trims Unicode white space (ASCII blanks, U+0085, U+00A0, U+1680, U+2000-U+200A, U+2028,
// U+2029, U+202F, U+205F, U+3000) at both ends.
std::string_view trim_unicode(std::string_view s);
// Trims only at the end.
std::string_view trim_unicode_end(std::string_view s);
// Trims only at the start.
std::string_view trim_unicode_start(std::string_view s);

// Splits at "\n", dropping one "\r" before it; a final empty piece after a trailing "\n" is
// not produced.
std::vector<std::string_view> split_lines(std::string_view s);

// A signed decimal with an optional leading "+" or "-", nothing else; nullopt on overflow.
std::optional<int64_t> parse_i64(std::string_view s);
std::optional<int32_t> parse_i32(std::string_view s);

// ASCII lower-casing; other bytes unchanged.
std::string ascii_lower(std::string_view s);
bool ascii_iequals(std::string_view a, std::string_view b);

}  // namespace ostrel::git_core
