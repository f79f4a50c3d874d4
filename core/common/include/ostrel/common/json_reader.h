// The strict JSON reader of every program that reads JSON settings or arguments: duplicate keys
// are refused (nlohmann/json alone keeps the last one silently), and every problem names its
// line and column the way the parser's own syntax errors do.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

#include "ostrel/common/error.h"

namespace ostrel::json {

enum class Kind { Null, Boolean, Number, String, Object, Array, Binary };

// "null", "a boolean", "a number", "a string", "an object", "an array", "binary data": the words
// of the type-problem texts.
std::string_view describe(Kind kind);
Kind kind_of(const nlohmann::json& value);

// "\"<name>\" must be <expected>, found <describe(found)>", e.g. "\"host\" must be a string,
// found a number".
std::string type_problem(std::string_view name, std::string_view expected, Kind found);

// What a reader sees of a document, in order. Each call returns an empty text to go on, or the
// problem that stops the read (the reader adds where it was found).
class Events {
 public:
  virtual ~Events() = default;
  virtual std::string value(nlohmann::json value) = 0;  // null, boolean, number, string
  virtual std::string start_object() = 0;
  virtual std::string key(std::string name) = 0;  // never a repeat within its object
  virtual std::string end_object() = 0;
  virtual std::string start_array() = 0;
  virtual std::string end_array() = 0;
};

// Reads the whole of `text` into `events`. INVALID_ARGUMENT with one of:
//   "<problem> at line L, column C"       a problem an event returned, or a number out of range
//   "duplicate key \"<name>\" at line L, column C"
//   "parse error at line L, column C: ..."   malformed JSON, as the parser words it
Result<> read_strict(std::string_view text, Events& events);

// The whole document as a value, with the same refusals.
Result<nlohmann::json> parse_strict(std::string_view text);

}  // namespace ostrel::json
