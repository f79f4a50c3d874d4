/*
 * Reads strict signed decimals; the 32-bit reader runs the 64-bit one and then checks the narrower
 * range.
 */
#include "base/text.h"

#include <cstdint>
#include <limits>

namespace ostrel::git_core {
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
    // Division truncates toward zero, so this refuses a digit that would take v below min before
    // anything overflows: at v = -922337203685477580 an 8 still fits and a 9 does not.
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
  if (!v || *v < std::numeric_limits<int32_t>::min() || *v > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return static_cast<int32_t>(*v);
}

}  // namespace ostrel::git_core
