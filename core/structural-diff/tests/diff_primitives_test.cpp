/*
 * Checks the building blocks of the diff one at a time: sequence alignment, edit distance and
 * similarity, word splitting, the tiny-list threshold, and the limits on slots and time. Where a
 * fast algorithm has a simple equivalent, the test runs both on random input and demands equal
 * answers; the rest compare against small tables of expected values. The random generators have
 * fixed seeds, so a failing round comes back on the next run. The helpers work on short inputs in
 * quadratic time and serve only as the reference side.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "diff/limits.h"
#include "diff/matched_pos.h"
#include "diff/seq_diff.h"
#include "diff/similarity.h"
#include "diff/unchanged.h"
#include "syntax/text.h"

namespace structural_diff {
namespace {

// dp[i][j] is the longest common subsequence of the first i items of a and the first j of b. The
// extra row and column of zeros stand for an empty prefix, so empty inputs return 0 without a
// special case.
std::size_t lcs_length(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  std::vector<std::vector<std::size_t>> dp(a.size() + 1, std::vector<std::size_t>(b.size() + 1, 0));
  for (std::size_t i = 1; i <= a.size(); ++i)
    for (std::size_t j = 1; j <= b.size(); ++j)
      dp[i][j] = a[i - 1] == b[j - 1] ? dp[i - 1][j - 1] + 1 : std::max(dp[i - 1][j], dp[i][j - 1]);
  return dp[a.size()][b.size()];
}

TEST(SeqDiff, MatchesAnOptimalAlignmentOnRandomSequences) {
  std::mt19937 rng(7);
  for (int round = 0; round < 300; ++round) {
    // Lengths run from 0 to 39 and values from 0 to 3, so empty sequences and many repeated values
    // occur, which gives several equally good alignments.
    std::vector<uint32_t> a(rng() % 40), b(rng() % 40);
    for (auto& x : a) x = rng() % 4;
    for (auto& x : b) x = rng() % 4;
    const auto ops = seq_diff(a, b);
    ASSERT_TRUE(ops);
    std::vector<uint32_t> ra, rb;
    std::size_t both = 0;
    for (const SeqOp& op : *ops) {
      if (op.kind != SeqOp::RightOnly) ra.push_back(a[op.left]);
      if (op.kind != SeqOp::LeftOnly) rb.push_back(b[op.right]);
      if (op.kind == SeqOp::Both) {
        ASSERT_EQ(a[op.left], b[op.right]);
        ++both;
      }
    }
    ASSERT_EQ(ra, a);  // every item once, in order
    ASSERT_EQ(rb, b);
    // The two checks above would also accept a diff that pairs nothing. Equal counts show that as
    // many items as possible were paired, while leaving open which of several best alignments was
    // chosen.
    ASSERT_EQ(both, lcs_length(a, b));
  }
}

TEST(SeqDiff, GivesUpPastItsWorkBound) {
  // Two wholly different sequences: the worst case of the algorithm.
  std::vector<uint32_t> a(1500), b(1500);
  for (uint32_t i = 0; i < 1500; ++i) {
    // The ranges 0 to 1499 and 100000 to 101499 do not overlap, so no pair can match.
    a[i] = i;
    b[i] = i + 100000;
  }
  // The same input gives up with a bound of 10000 and succeeds with the default one, so the bound
  // alone makes the difference.
  EXPECT_FALSE(seq_diff(a, b, nullptr, 10000));
  EXPECT_TRUE(seq_diff(a, b));
}

// Keeps two rows of the edit table instead of all of it. The swap leaves the newest finished row
// in prev, which is why prev is returned; with an empty a the loop never runs and prev still holds
// the answer, b.size().
std::size_t naive_levenshtein(const std::u32string& a, const std::u32string& b) {
  std::vector<std::size_t> prev(b.size() + 1), cur(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) prev[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    cur[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j)
      cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
    std::swap(prev, cur);
  }
  return prev[b.size()];
}

// Encodes code points up to U+FFFF in one to three bytes, enough for the alphabet below. For
// example é, U+00E9, becomes 0xC3 0xA9. Adding a character above U+FFFF to a test would need a
// four-byte branch.
std::string utf8(const std::u32string& s) {
  std::string out;
  for (char32_t c : s) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

TEST(Similarity, BitParallelDistanceEqualsTheTextbookOne) {
  std::mt19937 rng(11);
  const char32_t alphabet[] = {U'a', U'b', U'c', U'é', U'日', U' '};
  for (int round = 0; round < 400; ++round) {
    std::u32string a(rng() % 200, U'a'), b(rng() % 200, U'a');
    for (auto& c : a) c = alphabet[rng() % 6];
    for (auto& c : b) c = alphabet[rng() % 6];
    // The reference counts whole code points while the tested function gets bytes, so equality
    // also shows that é or 日 costs one edit, not two or three.
    ASSERT_EQ(levenshtein_distance(utf8(a), utf8(b)), naive_levenshtein(a, b)) << round;
  }
}

TEST(Similarity, PercentagesAreRoundedFromCharacterCounts) {
  struct Case {
    const char* a;
    const char* b;
    int pct;
  } cases[] = {
      {"", "", 100},
      {"abc", "abc", 100},
      {"abc", "", 0},
      {"abcdefgh", "abcdefgX", 88},  // 87.5 rounds away from zero
      {"héllo", "hello", 80},        // counted in characters, not bytes
      {"abcdefghijklmnopqrst", "abcdefghijklmnopqXYZ", 85},
  };
  // The share is taken of the longer text: 17 of 20 letters kept gives 85. For héllo one of five
  // characters differs, giving 80; counting bytes would give two edits in six and about 67.
  for (const Case& c : cases) EXPECT_EQ(levenshtein_pct(c.a, c.b), c.pct) << c.a << " / " << c.b;
}

TEST(Similarity, HugeDifferingStringsStayCheapAndNeverUnderstateTheDistance) {
  std::mt19937 rng(3);
  std::string a(300000, 'x'), b(300000, 'x');
  for (auto& c : a) c = static_cast<char>('a' + rng() % 26);
  for (auto& c : b) c = static_cast<char>('a' + rng() % 26);
  const std::size_t d = levenshtein_distance(a, b);
  // Both texts have the same length, so replacing every character is always a valid edit script
  // and 300000 is a true ceiling.
  EXPECT_LE(d, 300000u);
  EXPECT_GE(d, 200000u);  // random texts over 26 letters are mostly edits
  // Common ends are exact however long the texts are.
  std::string c = a, e = a;
  // The mark is not among the letters a to z, so this position surely differs and the exact
  // distance is 1.
  c[150000] = '!';
  EXPECT_EQ(levenshtein_distance(c, e), 1u);
}

TEST(Words, SplitIntoWordsNumbersAndSingleCharacters) {
  using V = std::vector<std::string_view>;
  // The first three rows fix the border cases: a hyphen joins the letters that follow it, but a
  // hyphen or underscore followed by a digit stands alone.
  struct Case {
    const char* text;
    V words;
  } cases[] = {
      {"a-1", {"a", "-", "1"}},
      {"-abc def", {"-abc", " ", "def"}},
      {"_1", {"_", "1"}},
      {"foo123bar", {"foo", "123", "bar"}},
      {"héllo, wörld", {"héllo", ",", " ", "wörld"}},
      {"x_y.z", {"x_y", ".", "z"}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(split_words_and_numbers(c.text), c.words) << c.text;
  EXPECT_TRUE(is_all_whitespace(""));
  // The no-break space U+00A0 takes two bytes in UTF-8, so this needs decoded characters rather
  // than a byte test.
  EXPECT_TRUE(is_all_whitespace(" \t\n\u00a0"));
  EXPECT_FALSE(is_all_whitespace(" x "));
}

TEST(Words, SliceByHashPairsEqualTexts) {
  const std::vector<std::string_view> l = {"a", " ", "b"}, r = {"a", " ", "c"};
  const auto items = slice_by_hash(l, r);
  ASSERT_TRUE(items);
  std::size_t both = 0;
  for (const auto& it : *items)
    if (it.kind == SliceItem::Both) {
      EXPECT_EQ(it.left, it.right);
      ++both;
    }
  EXPECT_EQ(both, 2u);
  // Two pairs, plus "b" and "c" each as an item of its own.
  EXPECT_EQ(items->size(), 4u);
}

TEST(TinyThreshold, ParsesOnlyPlainUnsigned32BitNumbers) {
  struct Case {
    const char* value;
    uint32_t expected;
  } cases[] = {
      {nullptr, 10},      {"5", 5},   {"+5", 5}, {"-5", 10},
      {"5x", 10},         {"", 10},   {"+", 10}, {"4294967295", 4294967295u},
      {"4294967296", 10}, {" 5", 10},
  };
  // Whatever does not parse falls back to 10. 4294967295 is the largest 32-bit value and is kept;
  // one more falls back instead of wrapping to 0.
  for (const Case& c : cases) EXPECT_EQ(tiny_threshold_from(c.value), c.expected) << (c.value ? c.value : "null");
}

TEST(Limits, AtMostTheFixedNumberOfStructuralDiffsHoldASlot) {
  // A slot is held as long as its object lives, so the vector keeps them all taken until an
  // element is popped.
  std::vector<StructuralDiffSlot> held;
  for (int i = 0; i < kMaxConcurrentStructuralDiffs; ++i) {
    held.push_back(StructuralDiffSlot::acquire(Deadline::after(std::chrono::seconds(1))));
    EXPECT_TRUE(held.back().held());
  }
  EXPECT_FALSE(StructuralDiffSlot::acquire(Deadline::after(std::chrono::milliseconds(20))).held());

  // A slot freed while another request waits goes to that request.
  std::thread release([&] {
    // The pause gives the main thread time to start waiting. Meanwhile the main thread does not
    // touch the vector, so pop_back needs no lock.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    held.pop_back();
  });
  EXPECT_TRUE(StructuralDiffSlot::acquire(Deadline::after(std::chrono::seconds(5))).held());
  // The thread refers to the local vector, so it must end before the vector goes out of scope.
  release.join();
}

TEST(Limits, PassedDeadlineStopsWithNoResult) {
  // A negative duration puts the deadline in the past, so the test needs no sleep. A null deadline
  // means no time limit.
  const Deadline passed = Deadline::after(std::chrono::seconds(-1));
  EXPECT_TRUE(deadline_passed(&passed));
  EXPECT_FALSE(seq_diff({1, 2}, {3, 4}, &passed));
  EXPECT_FALSE(deadline_passed(nullptr));
  EXPECT_TRUE(seq_diff({1, 2}, {3, 4}, nullptr));
}

}  // namespace
}  // namespace structural_diff
