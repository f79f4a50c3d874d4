#include "ostrel/common/text.h"

#include <uuid/uuid.h>

#include <array>

namespace ostrel {
namespace {

// UTF-8 encodings of every code point with the White_Space property.
constexpr std::array<std::string_view, 25> kWhiteSpace = {
    "\t",           "\n",           "\v",           "\f",           "\r",           " ",
    "\xC2\x85",      // U+0085
    "\xC2\xA0",      // U+00A0
    "\xE1\x9A\x80",  // U+1680
    "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85",
    "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89",
    "\xE2\x80\x8A",  // U+2000 to U+200A
    "\xE2\x80\xA8",  // U+2028
    "\xE2\x80\xA9",  // U+2029
    "\xE2\x80\xAF",  // U+202F
    "\xE2\x81\x9F",  // U+205F
    "\xE3\x80\x80",  // U+3000
};

std::size_t leading_space(std::string_view s) {
  for (auto ws : kWhiteSpace) {
    if (s.starts_with(ws)) return ws.size();
  }
  return 0;
}

std::size_t trailing_space(std::string_view s) {
  for (auto ws : kWhiteSpace) {
    if (s.ends_with(ws)) return ws.size();
  }
  return 0;
}

bool ascii_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool is_unicode_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view trim_unicode_white_space_start(std::string_view text) {
  while (auto n = leading_space(text)) text.remove_prefix(n);
  return text;
}

std::string_view trim_unicode_white_space_end(std::string_view text) {
  while (auto n = trailing_space(text)) text.remove_suffix(n);
  return text;
}

std::string_view trim_unicode_white_space(std::string_view text) {
  return trim_unicode_white_space_end(trim_unicode_white_space_start(text));
}

std::string_view trim_ascii_white_space(std::string_view text) {
  while (!text.empty() && ascii_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && ascii_blank(text.back())) text.remove_suffix(1);
  return text;
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = lower(c);
  return out;
}

bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string new_uuid_v4() {
  uuid_t id;
  uuid_generate_random(id);
  char text[37];
  uuid_unparse_lower(id, text);
  return text;
}

std::string bounded_quote(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return std::string(text);
  std::size_t end = limit;
  // Back to the start of the sequence the limit falls in (continuation bytes are 10xxxxxx).
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return std::string(text.substr(0, end)) + kQuotedTextCut;
}

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  for_each_line(text, [&](std::size_t offset, std::string_view line) {
    if (offset + line.size() == text.size() && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    return false;
  });
  return lines;
}

std::string new_uuid_v4_hex() {
  std::string id = new_uuid_v4();
  std::erase(id, '-');
  return id;
}

std::vector<std::string_view> split_at_newlines(std::string_view text) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  for (std::size_t nl = text.find('\n'); nl != std::string_view::npos; nl = text.find('\n', start)) {
    pieces.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  pieces.push_back(text.substr(start));
  return pieces;
}

}  // namespace ostrel
