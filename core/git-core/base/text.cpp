#include "base/text.h"

#include <limits>

namespace ostrel::git_core {
namespace {

// Length of the white-space character at the start of s, 0 when there is none.
std::size_t ws_len_front(std::string_view s) {
  if (s.empty()) return 0;
  auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char c = b(0);
  if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
  if (c == 0xC2 && s.size() >= 2 && (b(1) == 0x85 || b(1) == 0xA0)) return 2;
  if (s.size() >= 3) {
    if (c == 0xE1 && b(1) == 0x9A && b(2) == 0x80) return 3;                   // U+1680
    if (c == 0xE2 && b(1) == 0x80 && (b(2) <= 0x8A || b(2) == 0xA8 || b(2) == 0xA9 || b(2) == 0xAF) &&
        b(2) >= 0x80)
      return 3;                                                                 // U+2000-200A, 2028, 2029, 202F
    if (c == 0xE2 && b(1) == 0x81 && b(2) == 0x9F) return 3;                   // U+205F
    if (c == 0xE3 && b(1) == 0x80 && b(2) == 0x80) return 3;                   // U+3000
  }
  return 0;
}

std::size_t ws_len_back(std::string_view s) {
  for (std::size_t n : {1u, 2u, 3u}) {
    if (s.size() < n) break;
    std::string_view tail = s.substr(s.size() - n);
    if (ws_len_front(tail) == n) return n;
  }
  return 0;
}

}  // namespace

std::string_view trim_unicode_start(std::string_view s) {
  while (std::size_t n = ws_len_front(s)) s.remove_prefix(n);
  return s;
}

std::string_view trim_unicode_end(std::string_view s) {
  while (std::size_t n = ws_len_back(s)) s.remove_suffix(n);
  return s;
}

std::string_view trim_unicode(std::string_view s) { return trim_unicode_end(trim_unicode_start(s)); }

std::vector<std::string_view> split_lines(std::string_view s) {
  std::vector<std::string_view> lines;
  while (!s.empty()) {
    std::size_t nl = s.find('\n');
    std::string_view line = s.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    s.remove_prefix(nl + 1);
  }
  return lines;
}

std::optional<int64_t> parse_i64(std::string_view s) {
  bool neg = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    neg = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  // Accumulate negatively so that the minimum value reads too.
  int64_t v = 0;
  const int64_t min = std::numeric_limits<int64_t>::min();
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    int d = c - '0';
    if (v < (min + d) / 10) return std::nullopt;
    v = v * 10 - d;
  }
  if (!neg) {
    if (v == min) return std::nullopt;
    return -v;
  }
  return v;
}

std::optional<int32_t> parse_i32(std::string_view s) {
  auto v = parse_i64(s);
  if (!v || *v < std::numeric_limits<int32_t>::min() || *v > std::numeric_limits<int32_t>::max())
    return std::nullopt;
  return static_cast<int32_t>(*v);
}

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  return ascii_lower(a) == ascii_lower(b);
}

}  // namespace ostrel::git_core
