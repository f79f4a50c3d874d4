/*
 * Holds json_text and append_json_text to the output of nlohmann's dump(), for valid values and
 * for strings that are not valid UTF-8. No expected text is written out for json_text, so its
 * tests follow whatever the linked library version prints. Errors must match as well, in type and
 * in message.
 */
#include "ostrel/common/json_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using nlohmann::json;

// The library's own dump() is the oracle: every indent, every kind of value, every character
// class an escape treats differently.
TEST(JsonWriter, WritesWhatDumpWrites) {
  std::string every_byte;
  // Stops below 0x80 because a lone byte from there up is not valid UTF-8 and would make dump()
  // throw. NUL is left to a separate sample, built with an explicit length since a plain literal
  // would end at the NUL.
  for (int c = 1; c < 0x80; ++c) every_byte += static_cast<char>(c);
  // A diff-sized text with members after it, and many small texts: the buffer grows both ways.
  std::string diff;
  for (int i = 0; i < 20000; ++i) diff += "+line " + std::to_string(i) + " \"q\" \\ \t\x01 caf\xc3\xa9\n";
  json many = json::array();
  for (int i = 0; i < 5000; ++i) many.push_back("s\"" + std::to_string(i));
  const std::vector<json> values = {
      nullptr,
      true,
      false,
      0,
      -7,
      18446744073709551615ull,
      2.5,
      -0.0,
      1e300,
      "",
      "plain",
      every_byte,
      "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \x7f end",
      std::string("nul \0 inside", 12),
      json::object(),
      json::array(),
      json::array({json::object(), json::array()}),
      json{{"b", 1},
           {"a", json::array({1, "two", nullptr, json{{"q\"uote", "back\\slash\ttab\n"}}})},
           {"empty", json::object()},
           {"list", json::array()}},
      json{{"content", json::array({json{{"text", "{\n  \"diff\": \"x\\ty\"\n}"}, {"type", "text"}}})},
           {"isError", false}},
      json::binary({1, 2, 3}),
      json{{"nested", json::array({json::binary({4, 5}, 7)})}},
      json{{"base", nullptr}, {"diff", diff}, {"format", "text"}, {"head", "HEAD"}},
      many,
  };
  for (const json& value : values) {
    // An indent of -1 gives the compact form on one line; 0 still breaks lines but adds no leading
    // spaces, so the two are separate cases.
    for (int indent : {-1, 0, 2, 4}) {
      EXPECT_EQ(ostrel::json_text(value, indent), value.dump(indent)) << value.dump() << " indent " << indent;
    }
  }
  // Appending must keep what the string already holds.
  std::string out = "prefix:";
  ostrel::append_json_text(out, json{{"k", "v"}});
  EXPECT_EQ(out, "prefix:{\"k\":\"v\"}");
}

TEST(JsonWriter, RefusesInvalidUtf8AsDumpDoes) {
  for (const char* bad : {"\xff", "ok \xc3", "\xed\xa0\x80", "\xc0\xaf", "tail \xf4\x90\x80\x80"}) {
    json value = json{{"key", json::array({std::string(bad)})}};
    std::string expected;
    try {
      (void)value.dump(2);
    } catch (const json::type_error& e) { expected = e.what(); }
    // Makes sure dump() really threw; otherwise the comparison below would have nothing to compare
    // with.
    ASSERT_FALSE(expected.empty()) << bad;
    try {
      (void)ostrel::json_text(value, 2);
      // Reached only when json_text returned normally, which would mean that bad bytes had been
      // written out.
      ADD_FAILURE() << "no error for " << bad;
    } catch (const json::type_error& e) { EXPECT_EQ(std::string(e.what()), expected); }
  }
}

}  // namespace
