/*
 * Measures how alike two strings are, counted in code points. The distance function strips the
 * common prefix and suffix, caps what remains, and hands the shorter piece to a bit-parallel
 * kernel as its pattern. The percentage divides that distance by the longer text's full length.
 */
#include "diff/similarity.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "syntax/text.h"

namespace structural_diff {
namespace {

// Bit-parallel edit distance (Myers, in Hyyrö's multi-word form): pattern p against text t.
std::size_t bit_parallel_distance(const char32_t* p, std::size_t m, const char32_t* t, std::size_t n) {
  // One bit per pattern character, 64 to a word. The pattern must not be empty, since m - 1 is
  // used below; the caller returns early in that case.
  const std::size_t words = (m + 63) / 64;
  std::vector<uint64_t> ascii(128 * words, 0);
  std::unordered_map<char32_t, std::vector<uint64_t>> other;
  for (std::size_t i = 0; i < m; ++i) {
    const uint64_t bit = uint64_t{1} << (i % 64);
    if (p[i] < 128) {
      ascii[p[i] * words + i / 64] |= bit;
    } else {
      auto& v = other[p[i]];
      if (v.empty()) v.assign(words, 0);
      v[i / 64] |= bit;
    }
  }
  std::vector<uint64_t> vp(words, ~uint64_t{0});
  std::vector<uint64_t> vn(words, 0);
  // Marks the pattern's final character in the top word, where the bottom row of the distance
  // table is read.
  const uint64_t last = uint64_t{1} << ((m - 1) % 64);
  std::size_t dist = m;
  const std::vector<uint64_t> none(words, 0);

  for (std::size_t j = 0; j < n; ++j) {
    const uint64_t* pm;
    if (t[j] < 128) {
      pm = &ascii[t[j] * words];
    } else {
      auto it = other.find(t[j]);
      pm = it == other.end() ? none.data() : it->second.data();
    }
    // The carry of 1 stands for the table's top row, which grows by one with each text character.
    uint64_t hp_carry = 1, hn_carry = 0;
    for (std::size_t w = 0; w < words; ++w) {
      // The addition below loses its carry between words; hn_carry brings in what the lower word
      // passes up.
      const uint64_t x = pm[w] | hn_carry;
      const uint64_t d0 = (((x & vp[w]) + vp[w]) ^ vp[w]) | x | vn[w];
      uint64_t hp = vn[w] | ~(d0 | vp[w]);
      uint64_t hn = d0 & vp[w];
      const uint64_t hp_in = hp_carry, hn_in = hn_carry;
      if (w + 1 < words) {
        hp_carry = hp >> 63;
        hn_carry = hn >> 63;
      } else {
        hp_carry = (hp & last) ? 1 : 0;
        hn_carry = (hn & last) ? 1 : 0;
      }
      hp = (hp << 1) | hp_in;
      hn = (hn << 1) | hn_in;
      vp[w] = hn | ~(d0 | hp);
      vn[w] = hp & d0;
    }
    // At most one carry is set here, so the distance moves by -1, 0 or +1 per text character.
    dist = dist + hp_carry - hn_carry;
  }
  return dist;
}

}  // namespace

std::size_t levenshtein_distance(std::string_view a_text, std::string_view b_text) {
  const std::vector<char32_t> a = to_code_points(a_text);
  const std::vector<char32_t> b = to_code_points(b_text);
  std::size_t lo = 0;
  while (lo < a.size() && lo < b.size() && a[lo] == b[lo]) ++lo;
  std::size_t ea = a.size(), eb = b.size();
  // Stopping at lo keeps prefix and suffix from overlapping: "aa" against "aaa" leaves 0 and 1
  // characters, distance 1.
  while (ea > lo && eb > lo && a[ea - 1] == b[eb - 1]) {
    --ea;
    --eb;
  }
  std::size_t la = ea - lo, lb = eb - lo;
  std::size_t extra = 0;
  if (la > kSimilarityExactChars || lb > kSimilarityExactChars) {
    const std::size_t ka = std::min(la, kSimilarityExactChars), kb = std::min(lb, kSimilarityExactChars);
    // Lengths 20000 and 17000 are both cut to 16384, and extra becomes max(3616, 616) = 3616.
    extra = std::max(la - ka, lb - kb);
    la = ka;
    lb = kb;
  }
  if (la == 0 || lb == 0) return std::max(la, lb) + extra;
  const char32_t* pa = a.data() + lo;
  const char32_t* pb = b.data() + lo;
  const std::size_t d = la <= lb ? bit_parallel_distance(pa, la, pb, lb) : bit_parallel_distance(pb, lb, pa, la);
  return d + extra;
}

// "kitten" and "sitting" have distance 3 and longer length 7, so 1 - 3/7 gives 57. Two empty texts
// give 100.
uint8_t levenshtein_pct(std::string_view a, std::string_view b) {
  std::size_t ca = 0, cb = 0;
  for (std::size_t i = 0; i < a.size(); ++ca) decode_utf8(a, i);
  for (std::size_t i = 0; i < b.size(); ++cb) decode_utf8(b, i);
  double similarity = 1.0;
  if (ca != 0 || cb != 0)
    similarity = 1.0 - static_cast<double>(levenshtein_distance(a, b)) / static_cast<double>(std::max(ca, cb));
  const double pct = std::round(similarity * 100.0);
  return static_cast<uint8_t>(std::clamp(pct, 0.0, 255.0));
}

}  // namespace structural_diff
