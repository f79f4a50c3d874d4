/*
 * Trims and lower-cases text; trimming walks forward one decoded code point at a time, so a
 * multi-byte space is removed whole.
 */
#include "startup/settings_text.h"

#include <utility>

namespace ostrel::gateway::startup {
namespace {

// Decodes the code point at `i` (valid UTF-8 assumed) and returns it with its length.
std::pair<char32_t, std::size_t> decode_at(std::string_view s, std::size_t i) {
  auto b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) return {b, 1};
  // The lead byte gives the length and the mask keeps its payload bits. For 0xC2 0xA0 the length
  // is 2, and 0x02 shifted by 6 joined with 0x20 gives 0xA0, a no-break space.
  std::size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
  char32_t c = b & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
  for (std::size_t k = 1; k < len && i + k < s.size(); ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  return {c, len};
}

}  // namespace

bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string trim_unicode(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size()) {
    auto [c, len] = decode_at(s, begin);
    if (!is_unicode_space(c)) break;
    begin += len;
  }
  std::size_t end = begin;
  // `end` moves only past characters that are not spaces, so inner spaces stay and a trailing run
  // is cut.
  for (std::size_t i = begin; i < s.size();) {
    auto [c, len] = decode_at(s, i);
    i += len;
    if (!is_unicode_space(c)) end = i;
  }
  return std::string(s.substr(begin, end - begin));
}

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& ch : out)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return out;
}

}  // namespace ostrel::gateway::startup
