/*
 * Runs the whole diff on small snippets and compares the resulting hunks with expected text. Most
 * tests go through toy_diff, which parses both sides and diffs them, then through render, which
 * prints one row per line; highlighted tokens are checked separately because render leaves them
 * out. One test calls render_hunk directly on a hand-made hunk. The last group feeds in deep, long
 * or wholly different inputs and checks that the diff answers or returns no result.
 */
#include <gtest/gtest.h>

#include "diff_test_util.h"

namespace structural_diff {
namespace {

using test::render;
using test::toy_diff;

TEST(StructuralDiff, DeletedArgumentMakesAChangedRow) {
  const auto hunks = toy_diff("x = 1;\nf(a, b);\ny = 2;\n", "x = 1;\nf(a);\ny = 2;\n");
  ASSERT_TRUE(hunks);
  EXPECT_EQ(render(*hunks), "@@ -2,1 +2,1 @@\n2 2 M f(a);\n");
  const SemanticLine& row = (*hunks)[0].lines[0];
  EXPECT_EQ(row.old_content, "f(a, b);");
  std::string highlighted;
  for (const auto& t : row.old_tokens)
    if (t.is_highlighted) highlighted += t.content;
  // Only the comma and the argument are marked; the blank between them is not part of any
  // highlighted token.
  EXPECT_EQ(highlighted, ",b");
}

TEST(StructuralDiff, ReformattingAloneChangesNothing) {
  // The trees hold the same tokens in the same nesting and differ only in line breaks and blanks,
  // so one old line against four new ones still gives no hunk.
  const auto hunks = toy_diff("int f(int a,int b){return a+b;}\n", "int f(int a, int b)\n{\n    return a + b;\n}\n");
  ASSERT_TRUE(hunks);
  EXPECT_TRUE(hunks->empty());
}

TEST(StructuralDiff, AddedFirstRowGivesOldStartZero) {
  const auto hunks = toy_diff("a;\n", "z;\na;\n");
  ASSERT_TRUE(hunks);
  EXPECT_EQ(render(*hunks), "@@ -0,0 +1,1 @@\n- 1 A z;\n");
  // The tokens are "z" and ";".
  EXPECT_EQ((*hunks)[0].lines[0].tokens.size(), 2u);
  EXPECT_TRUE((*hunks)[0].lines[0].tokens[0].is_highlighted);
}

TEST(StructuralDiff, MultiLineStringGivesOneTokenPerLine) {
  const auto hunks = toy_diff("s = \"one\ntwo three four\";\n", "s = \"one\ntwo three five\";\n");
  ASSERT_TRUE(hunks);
  ASSERT_EQ(hunks->size(), 1u);
  const SemanticHunk& h = (*hunks)[0];
  // Row 1 reads the same on both sides but is still marked M, because the string that changed
  // begins there and is a single atom across both lines.
  EXPECT_EQ(render(*hunks), "@@ -1,2 +1,2 @@\n1 1 M s = \"one\n2 2 M two three five\";\n");
  ASSERT_FALSE(h.lines.empty());
  const SemanticLine& last = h.lines.back();
  EXPECT_EQ(last.type, SemanticLine::Modified);
  ASSERT_FALSE(last.tokens.empty());
  EXPECT_EQ(last.tokens[0].content, "two three five\"");
  EXPECT_EQ(last.tokens[0].type, "string");
  EXPECT_TRUE(last.tokens[0].is_highlighted);
}

TEST(StructuralDiff, JsonValueAddedToAnArray) {
  const auto hunks = toy_diff("{\n  \"a\": [1, 2],\n  \"b\": 3\n}\n", "{\n  \"a\": [1, 2, 4],\n  \"b\": 3\n}\n",
                              NestedSliderPreference::Outer);
  ASSERT_TRUE(hunks);
  EXPECT_EQ(render(*hunks), "@@ -2,1 +2,1 @@\n2 2 M   \"a\": [1, 2, 4],\n");
  std::string highlighted;
  for (const auto& t : (*hunks)[0].lines[0].tokens)
    if (t.is_highlighted) highlighted += t.content;
  // The separator counts as new along with the value, while the blank between them is left out.
  EXPECT_EQ(highlighted, ",4");
}

TEST(StructuralDiff, LispFormWrappedInANewCall) {
  const auto hunks =
      toy_diff("(define (f x)\n  (+ x 1))\n", "(define (f x)\n  (g (+ x 1)))\n", NestedSliderPreference::Outer);
  ASSERT_TRUE(hunks);
  ASSERT_EQ(hunks->size(), 1u);
  EXPECT_EQ(render(*hunks), "@@ -2,1 +2,1 @@\n2 2 M   (g (+ x 1)))\n");
}

TEST(StructuralDiff, SeparatedChangesGiveSeparateHunks) {
  std::string l, r;
  for (int i = 0; i < 30; ++i) {
    l += "v" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
    r += "v" + std::to_string(i) + " = " + std::to_string(i == 3 || i == 25 ? 100 + i : i) + ";\n";
  }
  const auto hunks = toy_diff(l, r);
  ASSERT_TRUE(hunks);
  EXPECT_EQ(render(*hunks), "@@ -4,1 +4,1 @@\n4 4 M v3 = 103;\n@@ -26,1 +26,1 @@\n26 26 M v25 = 125;\n");
}

TEST(StructuralDiff, RenderedHeaderCountsRowsPerSide) {
  const Hunk hunk{{{std::nullopt, 0}, {0, 1}, {1, 2}, {2, std::nullopt}}, {1, 2}, {0}};
  const std::vector<std::string_view> lhs = {"a", "b(1, 2)", "c"}, rhs = {"x", "a", "b(1)"};
  TokenMap lhs_tokens = {{0, {{"a", false, "text"}}}, {1, {{"2", true, "text"}}}};
  TokenMap rhs_tokens = {{0, {{"x", true, "text"}}}, {1, {{"a", false, "text"}}}};
  const SemanticHunk h = render_hunk(hunk, lhs, rhs, lhs_tokens, rhs_tokens);
  // The first row has no old line: the old start is 0 although later rows have one.
  EXPECT_EQ(h.header, "@@ -0,3 +1,3 @@");
  EXPECT_EQ(render({h}), "@@ -0,3 +1,3 @@\n- 1 A x\n1 2 C a\n2 3 M b(1)\n3 - R c\n");
  // A context row has the same text on both sides and leaves the old text empty.
  EXPECT_TRUE(h.lines[1].old_content.empty());
  EXPECT_EQ(h.lines[2].old_content, "b(1, 2)");  // only the old line lost tokens
  ASSERT_EQ(h.lines[2].old_tokens.size(), 1u);
  EXPECT_TRUE(lhs_tokens.empty());  // rows take their tokens out, context rows included
}

// Hostile inputs: each answers, or stops at its bound, without crashing.
TEST(StructuralDiffHostile, DeepNestingAnswers) {
  // The toy parser calls itself once per open bracket, so this also puts 1500 levels on the call
  // stack. Only the innermost atom differs, and all of it sits on one line, hence one hunk.
  std::string l, r;
  for (int i = 0; i < 1500; ++i) l += "(";
  r = l;
  l += "a";
  r += "b";
  for (int i = 0; i < 1500; ++i) {
    l += ")";
    r += ")";
  }
  const auto hunks = toy_diff(l, r);
  ASSERT_TRUE(hunks);
  EXPECT_EQ(hunks->size(), 1u);
}

TEST(StructuralDiffHostile, TwoLongDifferingStringsAnswer) {
  std::string a(300000, 'a'), b(300000, 'b');
  // Blanks at every seventh and every fifth place cut the strings into runs of six a's and four
  // b's, so there are many words and none in common.
  for (std::size_t i = 0; i < a.size(); i += 7) a[i] = ' ';
  for (std::size_t i = 0; i < b.size(); i += 5) b[i] = ' ';
  const auto hunks = toy_diff("s = \"" + a + "\";\n", "s = \"" + b + "\";\n");
  ASSERT_TRUE(hunks);
  ASSERT_EQ(hunks->size(), 1u);
}

TEST(StructuralDiffHostile, ManyChangesStopAtTheGraphLimitOrTheDeadline) {
  std::string l, r;
  for (int i = 0; l.size() < 200000; ++i) {
    // The prefixes differ, so no atom on one side equals one on the other.
    l += "x" + std::to_string(i) + " ";
    r += "y" + std::to_string(i * 7) + " ";
  }
  // A small graph limit gives up; a passed deadline stops the search.
  EXPECT_FALSE(toy_diff(l, r, NestedSliderPreference::Inner, 100000));
  // This run keeps the default graph limit and relies on the deadline having passed before the
  // search begins.
  const Deadline passed = Deadline::after(std::chrono::seconds(-1));
  EXPECT_FALSE(toy_diff(l, r, NestedSliderPreference::Inner, kGraphLimit, &passed));
}

}  // namespace
}  // namespace structural_diff
