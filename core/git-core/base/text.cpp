#include "base/text.h"

#include <cstdint>
#include <limits>

namespace ostrel::git_core {
namespace {

// One decoded code point, or -1 for an invalid sequence (then `len` is the maximal invalid
// prefix length, at least 1, as lossy decoders replace it).



// Length of the white-space character at the start of s, 0 when there is none.


}  // namespace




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






}  // namespace ostrel::git_core
