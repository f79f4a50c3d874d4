#include <gtest/gtest.h>

#include "diff_test_util.h"
#include "syntax/tree.h"

namespace structural_diff {
namespace {

using test::find;
using test::toy_pair;

TEST(SyntaxModel, ListWithoutDelimitersCollapsesToItsOnlyChild) {
  SyntaxArena arena;
  Syntax* a = new_atom(arena, {{0, 0, 1}}, "a", AtomKind::normal());
  Syntax* empty = new_atom(arena, {{0, 1, 1}}, "", AtomKind::normal());
  EXPECT_EQ(new_list(arena, "", {}, {a, empty}, "", {}), a);

  Syntax* b = new_atom(arena, {{0, 2, 3}}, "b", AtomKind::normal());
  Syntax* list = new_list(arena, "", {}, {a, empty, b}, "", {});
  ASSERT_TRUE(list->is_list);
  EXPECT_EQ(list->children.size(), 2u);
  EXPECT_EQ(list->descendant_count, 2u);

  Syntax* outer = new_list(arena, "(", {{0, 0, 1}}, {list, a}, ")", {{0, 5, 6}});
  EXPECT_EQ(outer->descendant_count, 4u);  // list counts itself plus its two children, then a
}

TEST(SyntaxModel, TrailingLineFeedIsDroppedFromCommentsOnly) {
  SyntaxArena arena;
  Syntax* c = new_atom(arena, {{0, 0, 4}, {1, 0, 0}}, "// x\n", AtomKind::comment());
  EXPECT_EQ(c->content, "// x");
  EXPECT_EQ(c->position.size(), 1u);
  Syntax* s = new_atom(arena, {{0, 0, 2}, {1, 0, 0}}, "\"x\n", AtomKind::string(StringFlavour::StringLiteral));
  EXPECT_EQ(s->content, "\"x\n");
  EXPECT_EQ(s->position.size(), 2u);
  Syntax* cr = new_atom(arena, {{0, 0, 2}}, "ab\r", AtomKind::normal());
  EXPECT_EQ(cr->content, "ab");
}

TEST(SyntaxModel, ContentIdsAndUniqueness) {
  auto t = toy_pair("f(x, x) /* a\n   b */ // c", "f(x) /* a\n b */ //  c");
  // Same text on both sides: one id, counted per side.
  EXPECT_EQ(find(t->lhs, "x")->info.content_id, find(t->rhs, "x")->info.content_id);
  EXPECT_FALSE(find(t->lhs, "x")->info.content_is_unique);
  EXPECT_TRUE(find(t->rhs, "x")->info.content_is_unique);
  // Multi-line comments ignore indentation; one-line comments do not.
  EXPECT_EQ(find(t->lhs, "/* a\n   b */")->info.content_id, find(t->rhs, "/* a\n b */")->info.content_id);
  EXPECT_NE(find(t->lhs, "// c")->info.content_id, find(t->rhs, "//  c")->info.content_id);
  // Lists with different children differ.
  EXPECT_NE(find(t->lhs, "(")->info.content_id, find(t->rhs, "(")->info.content_id);
}

TEST(SyntaxModel, IdsDepthsAndLinks) {
  auto t = toy_pair("a (b c) d", "e");
  Syntax* a = find(t->lhs, "a");
  Syntax* list = find(t->lhs, "(");
  Syntax* b = find(t->lhs, "b");
  Syntax* c = find(t->lhs, "c");
  EXPECT_EQ(a->info.unique_id, 1u);
  EXPECT_EQ(list->info.unique_id, 2u);
  EXPECT_EQ(find(t->lhs, "d")->info.unique_id, 5u);
  EXPECT_EQ(find(t->rhs, "e")->info.unique_id, 6u);  // right ids continue after the left's

  EXPECT_EQ(a->info.prev, nullptr);
  EXPECT_EQ(b->info.prev, list);
  EXPECT_EQ(c->info.prev, b);
  EXPECT_EQ(c->info.next_sibling, nullptr);  // even though its parent has a next sibling
  EXPECT_EQ(b->info.parent, list);
  EXPECT_EQ(b->info.num_ancestors, 1u);
  EXPECT_EQ(a->info.num_after, 2u);
  EXPECT_EQ(b->info.num_after, 1 + 1u);  // base 1 from the list, one sibling after
  EXPECT_EQ(c->info.num_after, 1u);

  init_next_prev({b});  // a section of its own: no siblings any more
  EXPECT_EQ(b->info.next_sibling, nullptr);
  EXPECT_EQ(b->info.prev, nullptr);
}

TEST(SyntaxModel, DebugTexts) {
  EXPECT_EQ(dbg_pos({}), "-");
  EXPECT_EQ(dbg_pos({{3, 1, 4}}), "3:1-4");
  EXPECT_EQ(dbg_pos({{3, 1, 4}, {4, 0, 2}, {5, 0, 7}}), "3:1-5:7");
  auto t = toy_pair("x\n(y)", "");
  EXPECT_EQ(dbg_content(*find(t->lhs, "x")), "line:1 x");
  EXPECT_EQ(dbg_content(*find(t->lhs, "(")), "line:2 ( ... )");
  EXPECT_EQ(dbg_node(*find(t->lhs, "x")).rfind("Atom id:1 content:", 0), 0u);
}

}  // namespace
}  // namespace structural_diff
