/*
 * Checks three ways of reading JSON text: a strict parse that refuses repeated keys, a limited
 * parse in which the last repeat wins, and an event-driven read whose callbacks can stop it. A
 * result holds either a value or an error, so the tests check ok() before they look at either
 * side. Error texts are compared whole, so a change in wording, or in how lines and columns are
 * counted, fails here.
 */
#include "ostrel/common/json_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(JsonReader, ParsesWholeDocuments) {
  auto r = ostrel::json::parse_strict(R"({"a": [1, -2, 2.5, "x", null, true, {"b": {}}], "c": {"d": []}})");
  ASSERT_TRUE(r.ok()) << r.error().message;
  // The library's own parse of the same text serves as the expected value, so nested objects,
  // arrays and number types are compared in one step.
  EXPECT_EQ(*r, nlohmann::json::parse(R"({"a": [1, -2, 2.5, "x", null, true, {"b": {}}], "c": {"d": []}})"));
  auto scalar = ostrel::json::parse_strict(" 7 ");
  ASSERT_TRUE(scalar.ok());
  EXPECT_EQ(*scalar, 7);
}

TEST(JsonReader, RefusesDuplicatesAndMalformedTextWithPlaces) {
  struct Case {
    const char* text;
    std::string message;
  };
  // Columns count from 1 and point at the last character read. In the first text the second "a"
  // fills columns 10 to 12, and the error names 12, its closing quote; after a newline the count
  // starts again. The overflowing 1e999 is likewise placed at its last digit, column 6.
  for (const Case& c : std::vector<Case>{
           {R"({"a": 1, "a": 2})", R"(duplicate key "a" at line 1, column 12)"},
           {"{\"x\": {\"k\": 1,\n \"k\": 2}}", R"(duplicate key "k" at line 2, column 4)"},
           {R"([{"k": 1}, {"k": 2}])", ""},  // the same key in sibling objects is fine
           {"",
            "parse error at line 1, column 1: syntax error while parsing value - unexpected end of input; "
            "expected '[', '{', or a literal"},
           {"{} x",
            "parse error at line 1, column 4: syntax error while parsing value - invalid literal; "
            "last read: '{} x'; expected end of input"},
           {"[1e999]", "number overflow parsing '1e999' at line 1, column 6"},
       }) {
    auto r = ostrel::json::parse_strict(c.text);
    // An empty message marks a text that must be accepted.
    if (c.message.empty()) {
      EXPECT_TRUE(r.ok()) << c.text;
      continue;
    }
    ASSERT_FALSE(r.ok()) << c.text;
    EXPECT_EQ(r.error().code, ostrel::ErrorCode::kInvalidArgument);
    EXPECT_EQ(r.error().message, c.message) << c.text;
  }
}

TEST(JsonReader, TypeProblemTexts) {
  using ostrel::json::Kind;
  EXPECT_EQ(ostrel::json::type_problem("host", "a string", Kind::Number), R"("host" must be a string, found a number)");
  struct Case {
    const char* text;
    const char* word;
  };
  for (const Case& c : std::vector<Case>{{"null", "null"},
                                         {"true", "a boolean"},
                                         {"-1", "a number"},
                                         {"\"s\"", "a string"},
                                         {"{}", "an object"},
                                         {"[]", "an array"}}) {
    EXPECT_EQ(ostrel::json::describe(ostrel::json::kind_of(nlohmann::json::parse(c.text))), c.word) << c.text;
  }
}

// An event's problem stops the read and is placed where the reader stood.
TEST(JsonReader, EventProblemsArePlaced) {
  // A callback answers with an empty string to let the read go on; other text becomes the error
  // message, with the place appended.
  struct NoNumbers : ostrel::json::Events {
    std::string value(nlohmann::json v) override { return v.is_number() ? "no numbers here" : ""; }
    std::string start_object() override { return {}; }
    std::string key(std::string) override { return {}; }
    std::string end_object() override { return {}; }
    std::string start_array() override { return {}; }
    std::string end_array() override { return {}; }
  } events;
  auto r = ostrel::json::read_strict("{\"a\": \"x\",\n \"b\": 12}", events);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, "no numbers here at line 2, column 8");
}

}  // namespace

// Brackets 200,000 deep are refused at the first level past the limit, without recursion; a
// value at the limit is read and can be copied and written.
TEST(JsonReader, RefusesNestingPastTheLimit) {
  const std::size_t limit = ostrel::json::kMaxDepth;
  for (const char* open : {"[", "{\"k\":"}) {
    std::string deep;
    for (int i = 0; i < 200000; ++i) deep += open;
    auto r = ostrel::json::parse_strict(deep);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().code, ostrel::ErrorCode::kInvalidArgument);
    // With a limit of 256, "[" gives column 257, and the five-character object opening gives 5 *
    // 256 + 1 = 1281.
    const std::size_t column = std::string_view(open).size() * limit + 1;  // the first bracket past the limit
    EXPECT_EQ(r.error().message, "nesting deeper than 256 levels at line 1, column " + std::to_string(column)) << open;
  }
  std::string at_limit = std::string(limit, '[') + std::string(limit, ']');
  auto r = ostrel::json::parse_strict(at_limit);
  ASSERT_TRUE(r.ok()) << r.error().message;
  // The library copies and dumps nested values by recursion, one level at a time, so this also
  // shows that the limit is low enough for both.
  nlohmann::json copy = *r;
  EXPECT_EQ(copy.dump(), at_limit);
  // The enclosing object counts as a level too: 1 + 256 arrays makes 257, one too many.
  auto past = ostrel::json::parse_strict("{\"a\":" + std::string(limit, '[') + std::string(limit, ']') + "}");
  ASSERT_FALSE(past.ok());
}

TEST(JsonReader, PeerRepliesKeepTheLastOfRepeatedKeysWithinTheSameDepth) {
  // The later value replaces the earlier one outright: 1 gives way to the object, and no error is
  // raised for the repeat.
  auto r = ostrel::json::parse_limited(R"({"a": 1, "a": {"b": 2}})");
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_EQ(*r, nlohmann::json::parse(R"({"a": {"b": 2}})"));
  // None of the 300 brackets is closed, yet the error is about depth: the read ends at bracket
  // 257, before the missing ends could matter.
  auto deep = ostrel::json::parse_limited(std::string(300, '['));
  ASSERT_FALSE(deep.ok());
  EXPECT_EQ(deep.error().message, "nesting deeper than 256 levels at line 1, column 257");
}
