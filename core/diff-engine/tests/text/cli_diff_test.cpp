// Parsing `git diff` output: hunk ranges with their exact error texts, hunk line counting,
// binary notices and the no-newline marker.
#include <gtest/gtest.h>

#include "ostrel/base/utf8.h"
#include "text/line_diff.h"

namespace ostrel::diff_engine::text {
namespace {

// Each row goes through parse_hunk_range once. Failures are compared as whole texts, so a changed
// word in a message breaks the row just as a wrong number does.
TEST(HunkRange, Table) {
  struct Case {
    const char* token;
    char sign;
    // A set value means the token must parse to this range. The error text is read only when this
    // is empty, which is why the rows that parse can leave it null.
    std::optional<HunkRange> ok;
    const char* error;
  };
  // A lone start stands for one line, so -5 gives {5, 1}, and a third piece is dropped, so +1,2,9
  // gives {1, 2}. In --2147483648 the first dash is the side's sign and the second the number's,
  // which reaches the smallest 32-bit value; -2147483648 means a positive 2147483648, one too
  // many.
  const std::vector<Case> cases = {
      {"-5", '-', HunkRange{5, 1}, nullptr},
      {"+5,2", '+', HunkRange{5, 2}, nullptr},
      {"-0,0", '-', HunkRange{0, 0}, nullptr},
      {"+1,2,9", '+', HunkRange{1, 2}, nullptr},
      {"", '-', std::nullopt, "invalid hunk range "},
      {"+5", '-', std::nullopt, "invalid hunk range +5"},
      {"-a,2", '-', std::nullopt, "invalid range start in -a,2: invalid digit found in string"},
      {"-,2", '-', std::nullopt, "invalid range start in -,2: cannot parse integer from empty string"},
      {"+3,x", '+', std::nullopt, "invalid range count in +3,x: invalid digit found in string"},
      {"+3,", '+', std::nullopt, "invalid range count in +3,: cannot parse integer from empty string"},
      {"-2147483648", '-', std::nullopt, "invalid range start in -2147483648: number too large to fit in target type"},
      {"--2147483649", '-', std::nullopt,
       "invalid range start in --2147483649: number too small to fit in target type"},
      {"--2147483648", '-', HunkRange{-2147483647 - 1, 1}, nullptr},
  };
  for (const Case& c : cases) {
    auto r = parse_hunk_range(c.token, c.sign);
    if (c.ok) {
      // The streamed text is evaluated only when the assertion fails, so std::get never meets the
      // other alternative on a row that passes.
      ASSERT_TRUE(std::holds_alternative<HunkRange>(r)) << c.token << ": " << std::get<std::string>(r);
      EXPECT_EQ(std::get<HunkRange>(r).start, c.ok->start) << c.token;
      EXPECT_EQ(std::get<HunkRange>(r).count, c.ok->count) << c.token;
    } else {
      ASSERT_TRUE(std::holds_alternative<std::string>(r)) << c.token;
      EXPECT_EQ(std::get<std::string>(r), c.error);
    }
  }
}

// Flattens the hunks into one string, a line of ranges and then kind:value for each op, so a
// single comparison covers order, ranges, kinds and text.
std::string ops_of(const DiffState& s) {
  std::string out;
  for (const auto& h : s.hunks) {
    out += "@" + std::to_string(h.old_start()) + "," + std::to_string(h.old_lines()) + " " +
           std::to_string(h.new_start()) + "," + std::to_string(h.new_lines()) + "\n";
    for (const auto& op : h.ops()) out += std::to_string(op.kind()) + ":" + op.value() + "\n";
  }
  return out;
}

// The counts decide where a hunk ends. From 3 old and 3 new lines left, the four lines lead to
// 2/2, 1/2, 1/1 and 0/0, so "--- old comment" is a removed line while the later "--- a/g" is a
// header.
TEST(CliDiff, LinesThatLookLikeHeadersStayInTheirHunk) {
  const std::string output =
      "diff --git a/f.sql b/f.sql\n"
      "index 1..2 100644\n"
      "--- a/f.sql\n"
      "+++ b/f.sql\n"
      "@@ -1,3 +1,3 @@ heading\n"
      " select 1;\n"
      "--- old comment\n"
      "+++ new comment\r\n"
      " end;\n"
      "diff --git a/g b/g\n"
      "--- a/g\n"
      "+++ b/g\n"
      "@@ -5 +5,2 @@\n"
      "-x\n"
      "+y\n"
      "+z\n"
      "\\ No newline at end of file\n";
  auto parsed = parse_cli_diff(output);
  ASSERT_TRUE(std::holds_alternative<DiffState>(parsed)) << std::get<std::string>(parsed);
  // The carriage return is gone from the added comment, the range -5 became 5,1, and the
  // no-newline marker left no op.
  EXPECT_EQ(ops_of(std::get<DiffState>(parsed)),
            "@1,3 1,3\n1:select 1;\n3:-- old comment\n2:++ new comment\n1:end;\n"
            "@5,1 5,2\n3:x\n2:y\n2:z\n");
  EXPECT_FALSE(std::get<DiffState>(parsed).binary);
}

TEST(CliDiff, BinaryAndErrors) {
  auto binary = parse_cli_diff("diff --git a/x b/x\nindex 1..2\nBinary files a/x and b/x differ\n");
  ASSERT_TRUE(std::holds_alternative<DiffState>(binary));
  EXPECT_TRUE(std::get<DiffState>(binary).binary);
  EXPECT_TRUE(std::get<DiffState>(binary).hunks.empty());

  // The old range is parsed before the new one, and a hunk header is read even with no file header
  // ahead of it.
  auto bad = parse_cli_diff("@@ -a +1 @@\n");
  ASSERT_TRUE(std::holds_alternative<std::string>(bad));
  EXPECT_EQ(std::get<std::string>(bad), "invalid range start in -a: invalid digit found in string");
  // The header splits into two tokens, so the third is reported missing along with the whole line.
  auto missing = parse_cli_diff("@@ -1\n");
  ASSERT_TRUE(std::holds_alternative<std::string>(missing));
  EXPECT_EQ(std::get<std::string>(missing), "missing new range in hunk header: @@ -1");
}

TEST(Utf8Lossy, ReplacesInvalidSequences) {
  EXPECT_EQ(lossy_utf8("a\xC3\xA9z"), "a\xC3\xA9z");
  EXPECT_EQ(lossy_utf8("a\xFFz"), "a\xEF\xBF\xBDz");
  EXPECT_EQ(lossy_utf8("a\xE2\x82z"), "a\xEF\xBF\xBDz");                          // one replacement for a cut sequence
  // After ED a second byte of A0 is not allowed, so no prefix of the sequence is valid and each of
  // the three bytes is replaced by itself.
  EXPECT_EQ(lossy_utf8("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // surrogate
}

}  // namespace
}  // namespace ostrel::diff_engine::text
