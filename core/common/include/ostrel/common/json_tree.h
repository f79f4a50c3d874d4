// A JSON document read into a tree that keeps what a reader placing its refusals the way an agent
// host's own reader does must name: member order, repeated keys, the raw text of numbers and where
// each value ends (line and column, the column counting the bytes read on that line). Its syntax
// errors are worded and placed that way too ("EOF while parsing a value", "expected `:`"), which
// the strict reader (json_reader.h), built on nlohmann/json's parser, cannot do. Nesting stops
// at 128 levels ("recursion limit exceeded").
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace ostrel::json {

struct TextPos {
  std::size_t line = 1;
  std::size_t column = 0;
};

struct JsonNode {
  enum class Type { Null, Boolean, Integer, Float, String, Array, Object };
  // Declared here, defined out of line: checking an inline one for `members` would need this type
  // complete while it is still being defined (clang refuses that).
  JsonNode();
  Type type = Type::Null;
  bool boolean = false;
  std::string text;  // a string's decoded bytes, or a number's raw text
  std::vector<std::pair<std::string, JsonNode>> members;
  std::vector<TextPos> key_ends;  // where each member's key ends
  std::vector<JsonNode> items;
  TextPos start;  // where the value's first byte was read
  TextPos end;    // where the value's last byte was read
};

struct JsonSyntaxError {
  std::string message;  // "EOF while parsing a value", "expected `:`", ...
  TextPos pos;
};

// Reads the first JSON value of `text`; whatever follows it is not looked at.
std::variant<JsonNode, JsonSyntaxError> parse_json_tree(std::string_view text);

// The value as a plain JSON value: a repeated key keeps its last value.
nlohmann::json to_json(const JsonNode& node);

// "null", "boolean `true`", "integer `5`", "floating point `1.5`", "string \"x\"", "sequence", "map".
std::string describe_found(const JsonNode& node);

}  // namespace ostrel::json
