#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include "diff/graph.h"
#include "diff_test_util.h"

namespace structural_diff {
namespace {

using test::change_name;
using test::find;
using test::toy_pair;

// mark_syntax's outcome; a broken invariant fails the test and gives none.
template <class... Args>
std::optional<SearchResult> searched(Args&&... args) {
  auto outcome = mark_syntax(std::forward<Args>(args)...);
  if (!outcome) {
    ADD_FAILURE() << outcome.error().message;
    return std::nullopt;
  }
  return *outcome;
}

TEST(Edges, CostsFollowTheTable) {
  auto unchanged = [](uint32_t dd, bool punct) {
    Edge e{Edge::UnchangedNode};
    e.depth_difference = dd;
    e.probably_punctuation = punct;
    return e.cost();
  };
  auto enter = [](uint32_t dd) {
    Edge e{Edge::EnterUnchangedDelimiter};
    e.depth_difference = dd;
    return e.cost();
  };
  auto replaced = [](Edge::Kind k, uint8_t pct) {
    Edge e{k};
    e.levenshtein_pct = pct;
    return e.cost();
  };
  EXPECT_EQ(unchanged(0, false), 1u);
  EXPECT_EQ(unchanged(4, false), 5u);
  EXPECT_EQ(unchanged(50, false), 40u);
  EXPECT_EQ(unchanged(0, true), 201u);
  EXPECT_EQ(enter(3), 103u);
  EXPECT_EQ(enter(90), 140u);
  EXPECT_EQ(replaced(Edge::ReplacedComment, 85), 515u);
  EXPECT_EQ(replaced(Edge::ReplacedString, 20), 580u);
  for (auto k : {Edge::NovelAtomLHS, Edge::NovelAtomRHS, Edge::EnterNovelDelimiterLHS, Edge::EnterNovelDelimiterRHS})
    EXPECT_EQ(Edge{k}.cost(), 300u);
}

struct RouteCase {
  const char* name;
  const char* lhs;
  const char* rhs;
  std::vector<std::pair<const char*, const char*>> lhs_changes;  // node text -> change
  std::vector<std::pair<const char*, const char*>> rhs_changes;
};

TEST(RouteSearch, ChoosesTheCheapestRoute) {
  const RouteCase cases[] = {
      {"differing atoms", "a", "b", {{"a", "Novel"}}, {{"b", "Novel"}}},
      {"list entered with equal delimiters",
       "(a b)",
       "(a c)",
       {{"(", "Unchanged"}, {"a", "Unchanged"}, {"b", "Novel"}},
       {{"(", "Unchanged"}, {"c", "Novel"}}},
      {"novel wrapper", "a", "[a]", {{"a", "Unchanged"}}, {{"[", "Novel"}, {"a", "Unchanged"}}},
      {"similar comments",
       "/* the quick brown fox */",
       "/* the quick brown cat */",
       {{"/* the quick brown fox */", "ReplacedComment"}},
       {{"/* the quick brown cat */", "ReplacedComment"}}},
      {"dissimilar comments are novel",
       "/*abcdefghijklmnop*/",
       "//qrstuvwxyz0123456789",
       {{"/*abcdefghijklmnop*/", "Novel"}},
       {{"//qrstuvwxyz0123456789", "Novel"}}},
      {"similar strings",
       "\"hello world\"",
       "\"hello worlds\"",
       {{"\"hello world\"", "ReplacedString"}},
       {{"\"hello worlds\"", "ReplacedString"}}},
      {"string flavours never replace each other",
       "'hello world'",
       "\"hello world\"",
       {{"'hello world'", "Novel"}},
       {{"\"hello world\"", "Novel"}}},
      {"moved call arguments",
       "f(x, y); g(z)",
       "f(x); g(z, y)",
       {{"f", "Unchanged"}, {"x", "Unchanged"}, {",", "Novel"}, {"z", "Unchanged"}},
       {{"g", "Unchanged"}, {"z", "Unchanged"}, {",", "Novel"}}},
  };
  for (const RouteCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto t = toy_pair(c.lhs, c.rhs);
    ChangeMap map;
    ASSERT_EQ(searched(t->lhs.front(), t->rhs.front(), map, kDefaultGraphLimit), SearchResult::Ok);
    for (const auto& [text, change] : c.lhs_changes) EXPECT_EQ(change_name(map, find(t->lhs, text)), change) << text;
    for (const auto& [text, change] : c.rhs_changes) EXPECT_EQ(change_name(map, find(t->rhs, text)), change) << text;
  }
}

TEST(RouteSearch, ReplacedEntriesPointAtBothAtoms) {
  auto t = toy_pair("/* the quick brown fox */", "/* the quick brown cat */");
  ChangeMap map;
  ASSERT_EQ(searched(t->lhs[0], t->rhs[0], map, kDefaultGraphLimit), SearchResult::Ok);
  const auto c = map.get(t->rhs[0]);
  EXPECT_EQ(c->self, t->rhs[0]);
  EXPECT_EQ(c->opposite, t->lhs[0]);
}

TEST(RouteSearch, EmptySideMakesEveryNodeOfTheOtherNovel) {
  auto t = toy_pair("", "a (b [c]) d");
  ChangeMap map;
  ASSERT_EQ(searched(nullptr, t->rhs.front(), map, kDefaultGraphLimit), SearchResult::Ok);
  for (const char* text : {"a", "(", "b", "[", "c", "d"}) EXPECT_EQ(change_name(map, find(t->rhs, text)), "Novel");
}

TEST(RouteSearch, GraphLimitFailsWithoutTouchingTheMap) {
  auto t = toy_pair("a b c d e f", "g h i j k l");
  ChangeMap map;
  EXPECT_EQ(searched(t->lhs.front(), t->rhs.front(), map, 3), SearchResult::ExceededGraphLimit);
  EXPECT_EQ(map.size(), 0u);
}

TEST(RouteSearch, PassedDeadlineStopsALargeSearch) {
  std::string l, r;
  for (int i = 0; i < 400; ++i) {
    l += "a" + std::to_string(i) + " ";
    r += "b" + std::to_string(i) + " ";
  }
  auto t = toy_pair(l, r);
  const Deadline passed = Deadline::after(std::chrono::seconds(-1));
  ChangeMap map;
  EXPECT_EQ(searched(t->lhs.front(), t->rhs.front(), map, kDefaultGraphLimit, &passed), SearchResult::DeadlinePassed);
  EXPECT_EQ(map.size(), 0u) << "a stopped search writes no changes";
}

}  // namespace
}  // namespace structural_diff
