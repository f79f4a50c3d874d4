#include <gtest/gtest.h>

#include "diff/sliders.h"
#include "diff_test_util.h"

namespace structural_diff {
namespace {

using test::change_name;
using test::find;
using test::toy_pair;

void match(const Syntax* l, const Syntax* r, ChangeMap& map) {
  ASSERT_TRUE(insert_deep_unchanged(l, r, map));
  ASSERT_TRUE(insert_deep_unchanged(r, l, map));
}

TEST(Sliders, NovelRunMovesToTheCopyThatShortensTheGap) {
  // "x" alone, then "a x" on the next line; the search matched the final x.
  auto t = toy_pair("x\na x", "x");
  Syntax* x1 = find(t->lhs, "x", 0);
  Syntax* a = find(t->lhs, "a");
  Syntax* x2 = find(t->lhs, "x", 1);
  ChangeMap map;
  map.insert(x1, NodeChange::novel());
  map.insert(a, NodeChange::novel());
  match(x2, t->rhs[0], map);
  ASSERT_TRUE(fix_all_sliders(NestedSliderPreference::Inner, t->lhs, map));
  EXPECT_EQ(map.get(x1)->opposite, t->rhs[0]);
  EXPECT_EQ(map.get(t->rhs[0])->opposite, x1);
  EXPECT_EQ(change_name(map, a), "Novel");
  EXPECT_EQ(change_name(map, x2), "Novel");
}

TEST(Sliders, NovelRunMovesBackWhenThatDoesNotLengthenTheGap) {
  // "x a" then "x" on the next line, search matched the first x: the run (a, x) moves back.
  auto t = toy_pair("x a\nx", "x");
  Syntax* x1 = find(t->lhs, "x", 0);
  Syntax* x2 = find(t->lhs, "x", 1);
  ChangeMap map;
  match(x1, t->rhs[0], map);
  map.insert(find(t->lhs, "a"), NodeChange::novel());
  map.insert(x2, NodeChange::novel());
  ASSERT_TRUE(fix_all_sliders(NestedSliderPreference::Inner, t->lhs, map));
  // Gap x1->a (one column) is not above a->x2 (one line), so the match moves to the last x.
  EXPECT_EQ(map.get(x2)->opposite, t->rhs[0]);
  EXPECT_EQ(change_name(map, x1), "Novel");
}

TEST(Sliders, SingleNovelNodeIsNeverSlid) {
  auto t = toy_pair("x\nx", "x");
  Syntax* x1 = find(t->lhs, "x", 0);
  Syntax* x2 = find(t->lhs, "x", 1);
  ChangeMap map;
  map.insert(x1, NodeChange::novel());
  match(x2, t->rhs[0], map);
  ASSERT_TRUE(fix_all_sliders(NestedSliderPreference::Inner, t->lhs, map));
  EXPECT_EQ(change_name(map, x1), "Novel");
  EXPECT_EQ(map.get(x2)->opposite, t->rhs[0]);

  ChangeMap missing;
  const auto unset = fix_all_sliders(NestedSliderPreference::Inner, t->lhs, missing);
  ASSERT_FALSE(unset);
  EXPECT_EQ(unset.error().code, ostrel::ErrorCode::kInternal);
  EXPECT_EQ(unset.error().message, "Node changes should be set");
}

TEST(Sliders, NestedEqualDelimitersPreferInnerOrOuterByLanguageGroup) {
  struct Case {
    NestedSliderPreference pref;
    bool outer_novel_before;  // else the inner list starts novel
    const char* outer_after;
    const char* inner_after;
  } cases[] = {
      // A novel outer list around the single unchanged inner list.
      {NestedSliderPreference::Inner, true, "Unchanged", "Novel"},
      {NestedSliderPreference::Outer, true, "Novel", "Unchanged"},
      // An unchanged outer list whose only candidate is a novel inner list holding unchanged nodes.
      {NestedSliderPreference::Outer, false, "Novel", "Unchanged"},
      {NestedSliderPreference::Inner, false, "Unchanged", "Novel"},
  };
  for (const Case& c : cases) {
    auto t = toy_pair("[[a]]", "[a]");
    Syntax* outer = find(t->lhs, "[", 0);
    Syntax* inner = find(t->lhs, "[", 1);
    ChangeMap map;
    map.insert(outer, c.outer_novel_before ? NodeChange::novel() : NodeChange::unchanged(t->rhs[0]));
    map.insert(inner, c.outer_novel_before ? NodeChange::unchanged(t->rhs[0]) : NodeChange::novel());
    match(find(t->lhs, "a"), find(t->rhs, "a"), map);
    ASSERT_TRUE(fix_all_sliders(c.pref, t->lhs, map));
    EXPECT_EQ(change_name(map, outer), c.outer_after);
    EXPECT_EQ(change_name(map, inner), c.inner_after);
    const Syntax* matched = c.outer_after == std::string("Unchanged") ? outer : inner;
    EXPECT_EQ(map.get(matched)->opposite, t->rhs[0]);
  }
}

TEST(Sliders, ListWithTwoUnchangedDescendantsIsLeftAlone) {
  auto t = toy_pair("[[a] [b]]", "[a] [b]");
  Syntax* outer = find(t->lhs, "[", 0);
  ChangeMap map;
  map.insert(outer, NodeChange::novel());
  match(find(t->lhs, "[", 1), t->rhs[0], map);
  match(find(t->lhs, "[", 2), t->rhs[1], map);
  ASSERT_TRUE(fix_all_sliders(NestedSliderPreference::Inner, t->lhs, map));
  EXPECT_EQ(change_name(map, outer), "Novel");
}

}  // namespace
}  // namespace structural_diff
