// The strict JSON reader of every program that reads JSON from outside (settings, arguments,
// replies of peers): duplicate keys are refused (nlohmann/json alone keeps the last one
// silently), nesting stops at a fixed depth, and every problem names its line and column the way
// the parser's own syntax errors do.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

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

// How the application's record readers name a value they did not expect, in the words their
// "invalid type: <found>, expected ..." texts use: "null", "boolean `true`", "integer `5`",
// "floating point `1.5`", "string \"x\"", "sequence", "map", "bytes".
std::string describe_found(const nlohmann::json& value);
std::string describe_found(const nlohmann::ordered_json& value);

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

// The deepest nesting of objects and arrays a document may have. nlohmann/json copies, compares
// and writes a value recursively: a value read within this depth is shallow enough for all of
// them, while a line of brackets 100,000 deep would overflow the stack.
inline constexpr std::size_t kMaxDepth = 256;

// Reads the whole of `text` into `events`. INVALID_ARGUMENT with one of:
//   "<problem> at line L, column C"       a problem an event returned, or a number out of range
//   "duplicate key \"<name>\" at line L, column C"
//   "nesting deeper than 256 levels at line L, column C"
//   "parse error at line L, column C: ..."   malformed JSON, as the parser words it
Result<> read_strict(std::string_view text, Events& events);

// As read_strict, but a repeated key reaches `events` again: for documents whose own rules say
// which repeats they refuse (and where they may stand).
Result<> read_limited(std::string_view text, Events& events);

// Builds the document's value from the events; a repeated key keeps its last value (in its first
// place, for an ordered value). A reader that checks more than the reader does derives from it and
// calls these from its own events.
template <class J>
class BasicDocumentBuilder : public Events {
 public:
  J root;

  std::string value(nlohmann::json value) override {
    place(J(std::move(value)));
    return {};
  }
  std::string start_object() override {
    stack_.push_back(place(J::object()));
    return {};
  }
  std::string key(std::string name) override {
    key_ = std::move(name);
    return {};
  }
  std::string end_object() override {
    stack_.pop_back();
    return {};
  }
  std::string start_array() override {
    stack_.push_back(place(J::array()));
    return {};
  }
  std::string end_array() override {
    stack_.pop_back();
    return {};
  }

 protected:
  // How deep the builder is: 0 before and after the document, 1 inside the outermost value.
  std::size_t depth() const { return stack_.size(); }

 private:
  J* place(J value) {
    if (stack_.empty()) {
      root = std::move(value);
      return &root;
    }
    J& parent = *stack_.back();
    if (parent.is_array()) {
      parent.push_back(std::move(value));
      return &parent.back();
    }
    J& slot = parent[key_];
    slot = std::move(value);
    return &slot;
  }

  std::vector<J*> stack_;
  std::string key_;
};
using DocumentBuilder = BasicDocumentBuilder<nlohmann::json>;

// The whole document as a value, with the same refusals.
Result<nlohmann::json> parse_strict(std::string_view text);

// As parse_limited, with the keys in the document's order.
Result<nlohmann::ordered_json> parse_limited_ordered(std::string_view text);

// A reply of a peer (forge, AI provider, token endpoint) as a value: nesting limited and
// problems placed as above, but a repeated key keeps its last value, as the peers' own readers do.
Result<nlohmann::json> parse_limited(std::string_view text);

}  // namespace ostrel::json
