/*
 * Checks the text helpers by feeding them literal byte strings and comparing exact results:
 * trimming, ASCII case folding, UUID creation, length-bounded quoting and line splitting. The
 * inputs spell non-ASCII characters mostly as raw UTF-8 bytes, so valid, truncated and stray
 * sequences can sit side by side. Most tests are independent calls without shared state. The line
 * test instead runs three splitters over one table, which pins where their results agree and where
 * they part.
 */
#include "ostrel/common/text.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using ostrel::trim_unicode_white_space;
using ostrel::trim_unicode_white_space_end;
using ostrel::trim_unicode_white_space_start;

TEST(TextTrim, RemovesEveryWhiteSpaceCharacterAtBothEnds) {
  // U+2000 to U+200A is sampled by its two ends and U+2005; the other characters stand singly.
  const std::string all =
      "\t\n\v\f\r \xC2\x85\xC2\xA0\xE1\x9A\x80\xE2\x80\x80\xE2\x80\x85\xE2\x80\x8A\xE2\x80\xA8\xE2\x80\xA9"
      "\xE2\x80\xAF\xE2\x81\x9F\xE3\x80\x80";
  EXPECT_EQ(trim_unicode_white_space(all + "a b" + all), "a b");
  EXPECT_EQ(trim_unicode_white_space(all), "");
  EXPECT_EQ(trim_unicode_white_space_start(all + "x" + all), "x" + all);
  EXPECT_EQ(trim_unicode_white_space_end(all + "x" + all), all + "x");
  EXPECT_TRUE(ostrel::is_blank(all));
  EXPECT_FALSE(ostrel::is_blank(all + "."));
}

TEST(TextTrim, InvalidUtf8IsNeverWhiteSpace) {
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  };
  // The first literal is split before "a" because a hex escape takes every hex digit that follows,
  // and "a" is one. Trimming must match whole sequences: in "\x80\xC2\xA0" the final two bytes are
  // U+00A0 and go, while the lone 0x80 stays.
  for (const Case& c : std::vector<Case>{
           {"zero-width space is not white space",
            "\xE2\x80\x8B"
            "a",
            "\xE2\x80\x8B"
            "a"},
           {"truncated sequence stays", " \xE2\x80 ", "\xE2\x80"},
           {"lead byte before a space is no U+00A0", "\xC2 ", "\xC2"},
           {"stray continuation byte", "\x80\xC2\xA0", "\x80"},
           {"white space after an invalid prefix still goes", "\xF0\x9F\xE2\x80\x80", "\xF0\x9F"},
           {"overlong space stays", "\xC0\xA0", "\xC0\xA0"},
           {"NEL and LINE SEPARATOR go", "\xC2\x85x\xE2\x80\xA8", "x"},
       }) {
    EXPECT_EQ(trim_unicode_white_space(c.in), c.out) << c.name;
  }
}

TEST(TextTrim, AsciiTrimKeepsOtherBlanks) {
  EXPECT_EQ(ostrel::trim_ascii_white_space(" \t\r\n\v\fab c\n"), "ab c");
  EXPECT_EQ(ostrel::trim_ascii_white_space("\xC2\xA0x\xC2\xA0"), "\xC2\xA0x\xC2\xA0");
}

TEST(TextCase, LowerCasesAsciiOnly) {
  EXPECT_EQ(ostrel::ascii_lower("GitHub.COM/\xC3\x84Z"), "github.com/\xC3\x84z");
  EXPECT_TRUE(ostrel::ascii_iequals("Signed-Off-By", "signed-off-by"));
  // These are Ä and ä, whose last bytes differ only in bit 0x20, just as ASCII letter cases do;
  // folding that bit on any byte would wrongly match them.
  EXPECT_FALSE(ostrel::ascii_iequals("\xC3\x84", "\xC3\xA4"));
  EXPECT_FALSE(ostrel::ascii_iequals("ab", "abc"));
}

TEST(TextUuid, NewIdsAreVersionFourAndDistinct) {
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    std::string id = ostrel::new_uuid_v4();
    ASSERT_EQ(id.size(), 36u) << id;
    EXPECT_EQ(id[8], '-');
    EXPECT_EQ(id[14], '4') << id;
    // Index 19 opens the fourth group and carries the variant: its top bits are 10, which leaves
    // only 8, 9, a or b.
    EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos) << id;
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef-"), std::string::npos) << id;
    seen.insert(id);
    std::string hex = ostrel::new_uuid_v4_hex();
    ASSERT_EQ(hex.size(), 32u) << hex;
    // Without the two hyphens before it, the version digit moves from index 14 to 12.
    EXPECT_EQ(hex[12], '4') << hex;
    EXPECT_EQ(hex.find_first_not_of("0123456789abcdef"), std::string::npos) << hex;
    seen.insert(hex);
  }
  // 100 rounds add two ids each, so one repeat would leave fewer than 200.
  EXPECT_EQ(seen.size(), 200u);
}

TEST(BoundedQuote, CutsLongTextBetweenUtf8Sequences) {
  // With 255 bytes used, one remains below the default limit of 256, so a two-byte "é" would
  // straddle it and is dropped whole.
  const std::string a255(255, 'a');
  struct Case {
    std::string text;
    std::string expected;
  } cases[] = {
      {"short", "short"},
      {std::string(256, 'a'), std::string(256, 'a')},
      {std::string(8000, 'p'), std::string(256, 'p') + "…[cut]"},
      {a255 + "é" + "zz", a255 + "…[cut]"},                                    // 2-byte sequence across the limit
      {std::string(254, 'a') + "€" + "zz", std::string(254, 'a') + "…[cut]"},  // 3-byte
      {a255 + "\xff\xfe" + "zz", a255 + "\xff…[cut]"},                         // invalid bytes are cut anywhere
      {std::string(200, 'b') + std::string(100, '\0'), std::string(200, 'b') + std::string(56, '\0') + "…[cut]"},
  };
  for (const auto& c : cases) { EXPECT_EQ(ostrel::bounded_quote(c.text), c.expected) << c.text.size(); }
  // The limit counts only the quoted text; the cut marker comes on top.
  EXPECT_EQ(ostrel::bounded_quote("abcdef", 3), "abc…[cut]");
}

}  // namespace

// The two line readings differ only in a "\r" that ends the text without a line feed; the
// positional pieces keep every byte but the line feeds.
TEST(TextLines, SplitAtLineFeedsWithTheirCarriageReturns) {
  struct Case {
    std::string text;
    std::vector<std::string> walked;  // for_each_line
    std::vector<std::string> split;   // split_lines
    std::vector<std::string> pieces;  // split_at_newlines
  };
  // Pieces number one more than the line feeds, so even empty text yields one. Only one "\r"
  // before a line feed belongs to the line ending: "a\r\r\n" reads as "a\r".
  const std::vector<Case> cases = {
      {"", {}, {}, {""}},
      {"a", {"a"}, {"a"}, {"a"}},
      {"a\n", {"a"}, {"a"}, {"a", ""}},
      {"a\r\nb\n\n", {"a", "b", ""}, {"a", "b", ""}, {"a\r", "b", "", ""}},
      {"\n\n", {"", ""}, {"", ""}, {"", "", ""}},
      {"a\r\r\nb\r", {"a\r", "b\r"}, {"a\r", "b"}, {"a\r\r", "b\r"}},
      {"a\rb\n\r", {"a\rb", "\r"}, {"a\rb", ""}, {"a\rb", "\r"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> walked, split, pieces;
    for (auto piece : ostrel::split_at_newlines(c.text)) pieces.emplace_back(piece);
    EXPECT_EQ(pieces, c.pieces) << c.text;
    ostrel::for_each_line(c.text, [&](std::size_t offset, std::string_view line) {
      // Offsets index the original text, so stripped line endings still count: in "a\r\nb\n\n" the
      // line "b" is at 3.
      EXPECT_EQ(c.text.substr(offset, line.size()), line);
      walked.emplace_back(line);
      return false;
    });
    for (auto line : ostrel::split_lines(c.text)) split.emplace_back(line);
    EXPECT_EQ(walked, c.walked) << c.text;
    EXPECT_EQ(split, c.split) << c.text;
  }
  // The walk stops where the visitor says, at the offset it was given.
  std::size_t stopped_at = 0;
  ostrel::for_each_line("one\ntwo\nthree", [&](std::size_t offset, std::string_view line) {
    stopped_at = offset;
    return line == "two";
  });
  // "one\n" fills offsets 0 to 3, so "two" starts at 4; a walk that went on would leave 8.
  EXPECT_EQ(stopped_at, 4u);
}
