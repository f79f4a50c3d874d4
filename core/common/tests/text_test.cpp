#include "ostrel/common/text.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using ostrel::trim_unicode_white_space;
using ostrel::trim_unicode_white_space_end;
using ostrel::trim_unicode_white_space_start;

TEST(TextTrim, RemovesEveryWhiteSpaceCharacterAtBothEnds) {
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
  for (const Case& c : std::vector<Case>{
           {"zero-width space is not white space", "\xE2\x80\x8B" "a", "\xE2\x80\x8B" "a"},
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
    EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos) << id;
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef-"), std::string::npos) << id;
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 100u);
}

}  // namespace
