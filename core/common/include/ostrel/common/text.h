// Text helpers every program shares: Unicode white-space trimming, ASCII case folding and new
// UUIDs. One owner so that ids, hosts and names compare the same way in every program.
#pragma once

#include <string>
#include <string_view>

namespace ostrel {

// The code points with the Unicode White_Space property: ASCII 9-13 and space, U+0085, U+00A0,
// U+1680, U+2000-U+200A, U+2028, U+2029, U+202F, U+205F, U+3000.
bool is_unicode_white_space(char32_t c);

// `text` without leading and trailing Unicode white space, as a view into `text`.
//
// Invalid UTF-8 is never white space: a byte that does not start a complete, well-formed
// sequence stays, and trimming stops at it. Every reader agrees with that rule: strict readers
// (protobuf strings, JSON) never pass invalid text, and lossy readers turn such bytes into
// U+FFFD, which is not white space either. Because no white-space encoding begins with a
// continuation byte, trimming from either end gives the same answer as decoding from the start,
// so one rule serves the whole-string, the front-only and the back-only forms.
std::string_view trim_unicode_white_space(std::string_view text);
std::string_view trim_unicode_white_space_start(std::string_view text);
std::string_view trim_unicode_white_space_end(std::string_view text);

// True when `text` is empty or only Unicode white space.
inline bool is_blank(std::string_view text) { return trim_unicode_white_space(text).empty(); }

// Only ASCII blanks (space, \t, \n, \v, \f, \r) at both ends removed: for machine-written files
// (the service token) whose readers never treated other characters as blanks.
std::string_view trim_ascii_white_space(std::string_view text);

// ASCII letters lower-cased; every other byte (UTF-8 included) unchanged, whatever the locale.
std::string ascii_lower(std::string_view text);
// Equal when ASCII letters are compared without case.
bool ascii_iequals(std::string_view a, std::string_view b);

// A new random UUID version 4, hyphenated lower case ("3f2b...-4...").
std::string new_uuid_v4();

}  // namespace ostrel
