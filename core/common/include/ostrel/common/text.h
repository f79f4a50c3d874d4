// Text helpers every program shares: Unicode white-space trimming, ASCII case folding, line
// splitting and new UUIDs. One owner so that ids, hosts, names and lines read the same way in
// every program.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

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

// The most bytes of a caller's text an error quotes: errors travel in gRPC metadata, whose size
// is limited, and a long path must not turn into another error.
inline constexpr std::size_t kQuotedTextLimit = 256;
inline constexpr char kQuotedTextCut[] = "…[cut]";

// `text` when it fits in `limit` bytes; else its first bytes up to a UTF-8 sequence boundary
// (never inside a sequence) followed by kQuotedTextCut.
std::string bounded_quote(std::string_view text, std::size_t limit = kQuotedTextLimit);

// Calls visit(offset, line) for each line of `text` in order, until it returns true. Lines end at
// "\n", and a "\r" before that "\n" is no part of the line; a last piece without "\n" is a line
// too, kept whole (a final "\r" stays); a final "\n" starts no empty line, so "" has none.
// `offset` is where the line starts in `text`.
template <class Visit>
void for_each_line(std::string_view text, Visit visit) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t nl = text.find('\n', pos);
    std::size_t end = nl == std::string_view::npos ? text.size() : nl;
    std::string_view line = text.substr(pos, end - pos);
    if (nl != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (visit(pos, line)) return;
    pos = nl == std::string_view::npos ? text.size() : nl + 1;
  }
}

// The lines of `text` as for_each_line splits it, except that a last line without "\n" loses a
// final "\r" as well: the reading of a command's output or a hand-edited file, whose last line
// end may be cut. The views point into `text`.
std::vector<std::string_view> split_lines(std::string_view text);

// The pieces of `text` between its "\n"s with nothing else dropped: "" is one empty piece, "a\n"
// is "a" and "", a "\r" stays. For code whose line numbers are positions: piece n is what follows
// the n-th "\n".
std::vector<std::string_view> split_at_newlines(std::string_view text);

// A new random UUID version 4, hyphenated lower case ("3f2b...-4...").
std::string new_uuid_v4();
// The same without its hyphens: 32 lower-case hex digits, for names that take no "-".
std::string new_uuid_v4_hex();

}  // namespace ostrel
