// The placed tree: what its readers name (repeats, raw numbers, ends of values and keys) and its
// syntax errors, including input nested far past the limit.
#include "ostrel/common/json_tree.h"

#include <gtest/gtest.h>

namespace ostrel::json {
namespace {

TEST(JsonTree, KeepsRepeatsRawNumbersAndWhereValuesEnd) {
  auto parsed = parse_json_tree("{\"a\": 1.50,\n \"a\": [true, 18446744073709551616], \"s\": \"\\u00e9\"}");
  ASSERT_TRUE(std::holds_alternative<JsonNode>(parsed)) << std::get<JsonSyntaxError>(parsed).message;
  const JsonNode& root = std::get<JsonNode>(parsed);
  ASSERT_EQ(root.members.size(), 3u);
  EXPECT_EQ(describe_found(root.members[0].second), "floating point `1.50`");
  // Past 64 bits an integer is read as floating point.
  EXPECT_EQ(root.members[1].second.items[1].type, JsonNode::Type::Float);
  EXPECT_EQ(root.members[2].second.text, "\xc3\xa9");
  EXPECT_EQ(root.key_ends[1].line, 2u);
  EXPECT_EQ(root.key_ends[1].column, 4u);
  EXPECT_EQ(root.members[1].second.end.column, 34u);
  EXPECT_EQ(to_json(root)["a"], (nlohmann::json{true, 18446744073709551616.0}));  // the last repeat wins
}

TEST(JsonTree, SyntaxErrorsAreWordedAndPlaced) {
  struct Case {
    std::string text;
    std::string message;
    std::size_t line, column;
  };
  const Case cases[] = {
      {"", "EOF while parsing a value", 1, 0},
      {"{\"a\" 1}", "expected `:`", 1, 6},
      {"[1,]", "trailing comma", 1, 4},
      {"{\"a\":1,}", "trailing comma", 1, 8},
      {"\"\\ud800\"", "unexpected end of hex escape", 1, 7},
      {"[\n tru]", "expected ident", 2, 5},
      {std::string(100000, '['), "recursion limit exceeded", 1, 130},
      {std::string(100000, '{'), "key must be a string", 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 20));
    auto parsed = parse_json_tree(c.text);
    ASSERT_TRUE(std::holds_alternative<JsonSyntaxError>(parsed));
    const auto& error = std::get<JsonSyntaxError>(parsed);
    EXPECT_EQ(error.message, c.message);
    EXPECT_EQ(error.pos.line, c.line);
    EXPECT_EQ(error.pos.column, c.column);
  }
}

}  // namespace
}  // namespace ostrel::json
