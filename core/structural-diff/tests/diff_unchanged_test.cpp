/*
 * Tests the step that runs before the search, marks what is plainly unchanged and leaves sections
 * of nodes still to be compared. Each test parses two snippets, calls mark_unchanged with an empty
 * change map, and checks both results: the sections as text through describe, and the entries in
 * the map. The size from which an equal list splits a section can be set through an environment
 * variable, so the fixture clears it around each test.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "diff/unchanged.h"
#include "diff_test_util.h"

namespace structural_diff {
namespace {

using test::find;
using test::toy_pair;

// Each section as "lhs atoms | rhs atoms" (lists shown by their delimiters).
std::string describe(const Result<std::vector<Section>>& marked) {
  // An error becomes part of the text, so a failed comparison shows its message.
  if (!marked) return "error: " + marked.error().message;
  const std::vector<Section>& sections = *marked;
  std::string out;
  auto side = [](const std::vector<Syntax*>& nodes) {
    std::string s;
    for (const Syntax* n : nodes)
      s += (s.empty() ? "" : " ") + (n->is_list ? n->open_content + n->close_content : n->content);
    return s;
  };
  for (const Section& s : sections) out += "[" + side(s.lhs) + " | " + side(s.rhs) + "]";
  return out;
}

// The variable belongs to the whole process. Clearing it before and after keeps a value from the
// shell or from an earlier test from changing the expected sections.
class PrePass : public ::testing::Test {
 protected:
  void SetUp() override { unsetenv("KLM_TINY_THRESHOLD"); }
  void TearDown() override { unsetenv("KLM_TINY_THRESHOLD"); }
};

TEST_F(PrePass, IdenticalInputsNeedNoSearch) {
  auto t = toy_pair("int f() { return (1 + 2); }", "int f() {\n  return (1 + 2);\n}");
  ChangeMap map;
  // Empty text means no section is left.
  EXPECT_EQ(describe(mark_unchanged(t->lhs, t->rhs, map)), "");
  EXPECT_EQ(test::change_name(map, find(t->lhs, "+")), "Unchanged");
  EXPECT_EQ(map.get(find(t->rhs, "2"))->opposite, find(t->lhs, "2"));
}

TEST_F(PrePass, OnlyTheChangedStatementsOfOneFunctionReachTheSearch) {
  auto t = toy_pair("f() { a; b; }\ng() { x; y; }\nh() { z; }", "f() {a; b;}\ng() { x; q; }\nh() { z; }");
  ChangeMap map;
  EXPECT_EQ(describe(mark_unchanged(t->lhs, t->rhs, map)), "[y | q]");
  // The changed function's braces match each other; the rest around is unchanged.
  EXPECT_EQ(map.get(find(t->lhs, "{", 1))->opposite, find(t->rhs, "{", 1));
  EXPECT_EQ(test::change_name(map, find(t->lhs, "x")), "Unchanged");
  EXPECT_EQ(test::change_name(map, find(t->lhs, "h")), "Unchanged");
  // The statement handed to the search has no entry yet; deciding it is left to the later step.
  EXPECT_EQ(test::change_name(map, find(t->lhs, "y")), "-");
}

TEST_F(PrePass, TinyIdenticalListsStayInTheSectionLargeOnesSplitIt) {
  // With the default of 10, a list of nine atoms stays in the section and one of ten splits it.
  // "+5" lowers the limit so that nine are enough, while "-5" is not accepted and leaves 10 in
  // force.
  struct Case {
    const char* threshold;
    const char* list;
    const char* expected;
  } cases[] = {
      {nullptr, "(1 2 3 4 5 6 7 8 9)", "[a () b | c () d]"},
      {nullptr, "(1 2 3 4 5 6 7 8 9 10)", "[a | c][b | d]"},
      {"+5", "(1 2 3 4 5 6 7 8 9)", "[a | c][b | d]"},
      {"-5", "(1 2 3 4 5 6 7 8 9)", "[a () b | c () d]"},
  };
  for (const Case& c : cases) {
    // The last argument lets setenv replace the value left by the round before.
    if (c.threshold) setenv("KLM_TINY_THRESHOLD", c.threshold, 1);
    else unsetenv("KLM_TINY_THRESHOLD");
    auto t = toy_pair(std::string("a ") + c.list + " b", std::string("c ") + c.list + " d");
    ChangeMap map;
    EXPECT_EQ(describe(mark_unchanged(t->lhs, t->rhs, map)), c.expected)
        << c.list << " " << (c.threshold ? c.threshold : "");
  }
}

TEST_F(PrePass, ListsSharingFourUniqueSubtreesBecomeTheirOwnSection) {
  {
    auto t = toy_pair("x (a b c d e)", "y (a b c d f)");
    // The children a, b, c and d occur once on each side and match, which reaches four. The
    // brackets are then paired and only e and f remain from inside the list.
    EXPECT_TRUE(is_mostly_unchanged_list(t->lhs[1], t->rhs[1]));
    ChangeMap map;
    EXPECT_EQ(describe(mark_unchanged(t->lhs, t->rhs, map)), "[x | y][e | f]");
  }
  {
    auto t = toy_pair("x (a b c e)", "y (a b c f)");
    // Here only a, b and c are shared, so the list stays whole in the section beside x and y.
    EXPECT_FALSE(is_mostly_unchanged_list(t->lhs[1], t->rhs[1]));
    ChangeMap map;
    EXPECT_EQ(describe(mark_unchanged(t->lhs, t->rhs, map)), "[x () | y ()]");
  }
}

TEST_F(PrePass, SingletonListsWhoseChildrenDoNotSplitStayWhole) {
  auto t = toy_pair("(a b)", "(c d)");
  // The two lists have no child in common, so nothing inside can split them and a single entry
  // comes back.
  EXPECT_EQ(split_unchanged_singleton_list(t->lhs, t->rhs, 10).size(), 1u);
  auto u = toy_pair("(a (1 2 3 4 5 6 7 8 9 10) b)", "(c (1 2 3 4 5 6 7 8 9 10) d)");
  const auto entries = split_unchanged_singleton_list(u->lhs, u->rhs, 10);
  // The entries are the outer brackets, a against c, the equal inner list, and b against d.
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].state, ChangeState::UnchangedDelimiters);
  EXPECT_EQ(entries[2].state, ChangeState::UnchangedTree);
}

}  // namespace
}  // namespace structural_diff
