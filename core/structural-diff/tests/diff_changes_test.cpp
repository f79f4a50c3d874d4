#include <gtest/gtest.h>

#include "diff/matched_pos.h"
#include "diff_test_util.h"

namespace structural_diff {
namespace {

using test::find;
using test::toy_pair;

TEST(ChangeMap, DeepUnchangedPairsChildrenUpToTheShorterList) {
  auto t = toy_pair("(a b c)", "(a b)");
  ChangeMap map;
  ASSERT_TRUE(insert_deep_unchanged(t->lhs[0], t->rhs[0], map));
  EXPECT_EQ(map.get(find(t->lhs, "b"))->opposite, find(t->rhs, "b"));
  EXPECT_FALSE(map.get(find(t->lhs, "c")));
  EXPECT_FALSE(map.get(find(t->rhs, "a")));  // one direction only

  auto u = toy_pair("(a)", "a");
  const auto mixed = insert_deep_unchanged(u->lhs[0], u->rhs[0], map);
  ASSERT_FALSE(mixed);
  EXPECT_EQ(mixed.error().message,
            "internal error: entered unreachable code: Unchanged nodes should be both lists, or both atoms");

  insert_deep_novel(t->lhs[0], map);
  EXPECT_EQ(test::change_name(map, find(t->lhs, "c")), "Novel");
}

TEST(MatchedPositions, SideWithoutUnchangedNodeStartsWithAnAnchorAtTheOrigin) {
  auto t = toy_pair("", "x (y)");
  ChangeMap map;
  for (Syntax* n : t->rhs) insert_deep_novel(n, map);
  const auto positions = change_positions(t->rhs, map);
  ASSERT_TRUE(positions);
  const std::vector<MatchedPos>& pos = *positions;
  ASSERT_EQ(pos.size(), 5u);
  EXPECT_EQ(pos[0].kind.tag, MatchKind::UnchangedToken);
  EXPECT_EQ(pos[0].pos, (LineSpan{0, 0, 0}));
  EXPECT_EQ(pos[0].kind.self_pos, std::vector<LineSpan>{(LineSpan{0, 0, 0})});
  EXPECT_EQ(pos[1].kind.tag, MatchKind::Novel);
  EXPECT_EQ(pos[2].kind.highlight, TokenKind::delimiter());
  EXPECT_EQ(pos[4].pos, (LineSpan{0, 4, 5}));  // the close delimiter

  ChangeMap empty;
  const auto unset = change_positions(t->rhs, empty);
  ASSERT_FALSE(unset);
  EXPECT_EQ(unset.error().code, ostrel::ErrorCode::kInternal);
  EXPECT_TRUE(unset.error().message.starts_with("Should have changes set in all nodes: ")) << unset.error().message;
}

TEST(MatchedPositions, EmptyOuterSpansOfAMultiLineTokenAreDropped) {
  SyntaxArena arena;
  const std::vector<LineSpan> spans = {{0, 3, 3}, {1, 0, 0}, {2, 0, 0}};
  Syntax* l = new_atom(arena, spans, "\"\n\n\"", AtomKind::string(StringFlavour::StringLiteral));
  Syntax* r = new_atom(arena, spans, "\"\n\n\"", AtomKind::string(StringFlavour::StringLiteral));
  ASSERT_TRUE(init_all_info({l}, {r}));
  std::vector<MatchedPos> out;
  ASSERT_TRUE(matched_pos_new(NodeChange::unchanged(r), TokenKind::of_atom(l->kind), l->position, false, out));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].pos, (LineSpan{1, 0, 0}));
  EXPECT_EQ(out[0].kind.opposite_pos, spans);
  out.clear();
  ASSERT_TRUE(matched_pos_new(NodeChange::novel(), TokenKind::of_atom(l->kind), l->position, false, out));
  EXPECT_TRUE(out.empty());
}

TEST(MatchedPositions, ReplacedCommentsGetWordLevelEntriesOnlyWithEnoughCommonWords) {
  SyntaxArena arena;
  auto comment = [&](uint32_t line, uint32_t col, std::string_view text) {
    std::vector<LineSpan> spans;
    uint32_t l = line, c = col;
    std::size_t start = 0;
    for (;;) {
      const std::size_t nl = text.find('\n', start);
      const std::size_t len = (nl == std::string_view::npos ? text.size() : nl) - start;
      spans.push_back({l, c, c + static_cast<uint32_t>(len)});
      if (nl == std::string_view::npos) break;
      start = nl + 1;
      ++l;
      c = 0;
    }
    return new_atom(arena, spans, text, AtomKind::comment());
  };
  // Three shared words, one changed word on each side: word level.
  Syntax* l = comment(5, 4, "a b c\nd x");
  Syntax* r = comment(9, 0, "a b c\nd y");
  // Two shared words: the whole comment is novel.
  Syntax* l2 = comment(20, 0, "a b x");
  Syntax* r2 = comment(30, 0, "a b y");
  ASSERT_TRUE(init_all_info({l, l2}, {r, r2}));

  std::vector<MatchedPos> out;
  ASSERT_TRUE(matched_pos_new(NodeChange::replaced_comment(l, r), TokenKind::of_atom(AtomKind::comment()), l->position,
                              false, out));
  const auto& words = out;
  auto find_pos = [&](LineSpan p) {
    for (const auto& m : words)
      if (m.pos == p) return &m;
    return static_cast<const MatchedPos*>(nullptr);
  };
  const MatchedPos* b = find_pos({5, 6, 7});
  ASSERT_TRUE(b);
  EXPECT_EQ(b->kind.tag, MatchKind::UnchangedPartOfNovelItem);
  EXPECT_EQ(b->kind.opposite_pos, std::vector<LineSpan>{(LineSpan{9, 2, 3})});
  const MatchedPos* d = find_pos({6, 0, 1});  // second line keeps its own columns
  ASSERT_TRUE(d);
  EXPECT_EQ(d->kind.opposite_pos, std::vector<LineSpan>{(LineSpan{10, 0, 1})});
  const MatchedPos* x = find_pos({6, 2, 3});
  ASSERT_TRUE(x);
  EXPECT_EQ(x->kind.tag, MatchKind::NovelWord);
  const MatchedPos* space = find_pos({5, 5, 6});  // a common single space still yields an entry
  ASSERT_TRUE(space);
  EXPECT_EQ(space->kind.tag, MatchKind::UnchangedPartOfNovelItem);

  out.clear();
  ASSERT_TRUE(matched_pos_new(NodeChange::replaced_comment(l2, r2), TokenKind::of_atom(AtomKind::comment()),
                              l2->position, false, out));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].kind.tag, MatchKind::Novel);

  out.clear();
  const auto unpaired =
      matched_pos_new(NodeChange::replaced_string(l, nullptr), TokenKind::delimiter(), l->position, false, out);
  ASSERT_FALSE(unpaired);
  EXPECT_EQ(unpaired.error().message, "internal error: entered unreachable code");
}

}  // namespace
}  // namespace structural_diff
