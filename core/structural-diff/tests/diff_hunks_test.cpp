#include <gtest/gtest.h>

#include "diff/hunks.h"

namespace structural_diff {
namespace {

MatchedPos unchanged(uint32_t line, uint32_t col, uint32_t opp_line) {
  const LineSpan self{line, col, col + 1}, opp{opp_line, col, col + 1};
  return {MatchKind{MatchKind::UnchangedToken, TokenKind::of_atom(AtomKind::normal()), {self}, {opp}}, self};
}

MatchedPos novel(uint32_t line, uint32_t col) {
  return {MatchKind{MatchKind::Novel, TokenKind::of_atom(AtomKind::normal()), {}, {}}, LineSpan{line, col, col + 1}};
}

// Both sides hold lines 0..n-1 matched one to one; extra novel tokens on the given left lines.
std::pair<std::vector<MatchedPos>, std::vector<MatchedPos>> lines_with_left_novel(uint32_t n,
                                                                                  std::vector<uint32_t> novel_lines) {
  std::vector<MatchedPos> l, r;
  for (uint32_t i = 0; i < n; ++i) {
    l.push_back(unchanged(i, 0, i));
    r.push_back(unchanged(i, 0, i));
  }
  for (uint32_t line : novel_lines) l.push_back(novel(line, 4));
  return {l, r};
}

std::vector<LinePair> same(std::initializer_list<uint32_t> lines) {
  std::vector<LinePair> out;
  for (uint32_t x : lines) out.emplace_back(x, x);
  return out;
}

// The hunks of entries that pair up; a failure fails the test.
std::vector<Hunk> hunks_of(const std::vector<MatchedPos>& l, const std::vector<MatchedPos>& r) {
  auto hunks = matched_pos_to_hunks(l, r);
  if (!hunks) {
    ADD_FAILURE() << hunks.error().message;
    return {};
  }
  return std::move(hunks).value();
}

TEST(Hunks, ChangesUpToFourLinesApartShareAHunk) {
  {
    auto [l, r] = lines_with_left_novel(20, {3, 7});
    const auto hunks = hunks_of(l, r);
    ASSERT_EQ(hunks.size(), 1u);
    EXPECT_EQ(hunks[0].lines, same({3, 7}));
    EXPECT_EQ(hunks[0].novel_lhs, (std::set<uint32_t>{3, 7}));
    EXPECT_TRUE(hunks[0].novel_rhs.empty());
  }
  {
    auto [l, r] = lines_with_left_novel(20, {3, 8});
    EXPECT_EQ(hunks_of(l, r).size(), 2u);
  }
}

TEST(Hunks, NovelLineWithoutUnchangedTokensHasNoOppositeLine) {
  // Right line 1 is new and holds nothing unchanged; right line 2 matches left line 1.
  std::vector<MatchedPos> l = {unchanged(0, 0, 0), unchanged(1, 0, 2)};
  std::vector<MatchedPos> r = {unchanged(0, 0, 0), novel(1, 0), unchanged(2, 0, 1)};
  const auto hunks = hunks_of(l, r);
  ASSERT_EQ(hunks.size(), 1u);
  EXPECT_EQ(hunks[0].lines, (std::vector<LinePair>{{std::nullopt, 1}}));
}

TEST(Hunks, NovelLineThatAlsoHoldsUnchangedTokensPairsWithTheirLine) {
  std::vector<MatchedPos> l = {unchanged(0, 0, 0), unchanged(1, 0, 1)};
  std::vector<MatchedPos> r = {unchanged(0, 0, 0), unchanged(1, 0, 1), novel(1, 3)};
  const auto hunks = hunks_of(l, r);
  ASSERT_EQ(hunks.size(), 1u);
  EXPECT_EQ(hunks[0].lines, (std::vector<LinePair>{{1, 1}}));
}

TEST(Hunks, UnmatchedUnchangedEntryIsAnInternalError) {
  std::vector<MatchedPos> l = {unchanged(0, 0, 0)};
  const auto hunks = matched_pos_to_hunks(l, {});
  ASSERT_FALSE(hunks);
  EXPECT_EQ(hunks.error().code, ostrel::ErrorCode::kInternal);
  EXPECT_EQ(hunks.error().message,
            "internal error: entered unreachable code: Should be impossible: every LHS Unchanged MatchedPos should "
            "have a corresponding RHS Unchanged MatchedPos\n"
            "MatchedPos { kind: UnchangedToken, pos: 0:0-1 }\nNone");
}

TEST(Hunks, HunksMergeWhenTheirContextLinesOverlap) {
  OppositeMap identity;
  for (uint32_t i = 0; i < 100; ++i) identity[i] = {i};
  struct Case {
    uint32_t second_start;
    std::size_t merged_count;
  } cases[] = {{28, 1}, {29, 2}};
  for (const Case& c : cases) {
    std::vector<Hunk> hunks = {Hunk{same({18, 20}), {18, 20}, {}}, Hunk{same({c.second_start}), {c.second_start}, {}}};
    const auto merged = merge_adjacent(hunks, identity, identity, 100, 100, 3);
    ASSERT_EQ(merged.size(), c.merged_count) << c.second_start;
    if (c.merged_count == 1) {
      // Each hunk keeps its own pairs; the lines between are not added.
      EXPECT_EQ(merged[0].lines, same({18, 20, 28}));
      EXPECT_EQ(merged[0].novel_lhs, (std::set<uint32_t>{18, 20, 28}));
    }
  }
}

TEST(Hunks, MergeKeepsEachLineOnce) {
  const Hunk a{{{7, 7}}, {7}, {}};
  const Hunk b{{{7, 8}, {7, 7}}, {}, {8}};
  const Hunk m = Hunk::merge(a, b);
  EXPECT_EQ(m.lines, (std::vector<LinePair>{{7, 7}, {std::nullopt, 8}}));
  EXPECT_EQ(m.novel_rhs, (std::set<uint32_t>{8}));
}

TEST(Hunks, ContextStopsAtTheEdgesOfTheFile) {
  OppositeMap identity;
  for (uint32_t i = 0; i < 10; ++i) identity[i] = {i};
  // First line of the file: no before context.
  EXPECT_EQ(add_context(same({0}), identity, identity, 10, 10, 3), same({0, 1, 2, 3, 4}));
  // Last line (count - 1): the after context is the single line number equal to the count.
  const auto end = add_context(same({9}), identity, identity, 10, 10, 3);
  EXPECT_EQ(end.front(), (LinePair{5, 5}));
  EXPECT_EQ(end.back(), (LinePair{10, std::nullopt}));
  EXPECT_EQ(end.size(), 6u);
  // Right-only first pair: context is computed on the right side and mirrored.
  const auto right = add_context({{std::nullopt, 2}}, identity, identity, 10, 10, 1);
  EXPECT_EQ(right.front(), (LinePair{0, 0}));
}

TEST(Hunks, BeforeContextCountsDownFromTheFirstOpposite) {
  OppositeMap map = {{5, {9, 12}}};
  // Candidates nearest first: 6 has no opposite, 5 takes its largest, then 12-1, 12-2.
  EXPECT_EQ(before_with_opposites({6, 5, 4, 3}, map),
            (std::vector<LinePair>{{3, 10}, {4, 11}, {5, 12}, {6, std::nullopt}}));
  const OppositeMap to_zero = {{4, {1}}};
  EXPECT_EQ(before_with_opposites({4, 3, 2, 1}, to_zero),
            (std::vector<LinePair>{{1, std::nullopt}, {2, std::nullopt}, {3, 0}, {4, 1}}));
  // After context: the first opposite above the previous one, then counting up to the bound.
  const OppositeMap after = {{1, {3, 6}}};
  EXPECT_EQ(after_with_opposites({1, 2, 3, 4}, after, 4, 8),
            (std::vector<LinePair>{{1, 6}, {2, 7}, {3, 8}, {4, std::nullopt}}));
}

}  // namespace
}  // namespace structural_diff
