/*
 * Runs nlohmann's SAX parser over a text and passes its events to a receiver, which refuses one by
 * returning a problem text. The internal read function ties the parts together: the iterators
 * advance one byte counter, and the SAX handler reads it when it has to place a problem. A false
 * return from the handler ends the parse, and its error text becomes the failed result. The public
 * readers differ in whether repeated keys are refused and in who receives the events, the caller's
 * object or a document builder. The remaining functions word values and kinds for messages.
 */
#include "ostrel/common/json_reader.h"

#include <cstddef>
#include <iterator>
#include <set>
#include <vector>

namespace ostrel::json {
namespace {

using nlohmann::json;

// Input iterator that counts how many bytes the parser has taken, so that problems found in the
// events can name their line and column like the parser's own syntax errors do.
class CountingIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  // The counter lives outside the iterator because the parser works on copies; every copy adds to
  // the same total.
  CountingIterator(const char* p, std::size_t* consumed) : p_(p), consumed_(consumed) {}
  reference operator*() const { return *p_; }
  CountingIterator& operator++() {
    ++p_;
    ++*consumed_;
    return *this;
  }
  // Advances through the prefix form, so a byte is counted once whichever form is used.
  CountingIterator operator++(int) {
    auto copy = *this;
    ++*this;
    return copy;
  }
  bool operator==(const CountingIterator& other) const { return p_ == other.p_; }

 private:
  const char* p_;
  std::size_t* consumed_;
};

// Turns the parser's SAX calls into Events, refusing repeated keys and placing every problem.
class StrictSax : public nlohmann::json_sax<json> {
 public:
  // `consumed` is kept by reference because it moves on while the parse runs; the handler must not
  // outlive it, the events or the text.
  StrictSax(Events& events, std::string_view text, const std::size_t& consumed, bool unique_keys)
      : events_(events), text_(text), consumed_(consumed), unique_keys_(unique_keys) {}

  std::string error;

  bool null() override { return check(events_.value(nullptr)); }
  bool boolean(bool v) override { return check(events_.value(v)); }
  bool number_integer(number_integer_t v) override { return number(v); }
  bool number_unsigned(number_unsigned_t v) override { return number(v); }
  bool number_float(number_float_t v, const string_t&) override { return number(v); }
  bool string(string_t& v) override { return check(events_.value(std::move(v))); }
  bool binary(binary_t&) override { return fail("binary data is not JSON"); }

  bool start_object(std::size_t) override {
    if (!deeper()) return false;
    // Pushed even when repeated keys are allowed, so that end_object has an entry to pop.
    keys_.emplace_back();
    return check(events_.start_object());
  }
  bool key(string_t& name) override {
    // The set stores a copy, so the name can still be moved to the receiver below. Only the
    // innermost object is asked: {"a": {"a": 1}} passes, {"a": 1, "a": 2} fails at the second key.
    if (unique_keys_ && !keys_.back().insert(name).second) return fail("duplicate key \"" + name + "\"");
    return check(events_.key(std::move(name)));
  }
  bool end_object() override {
    --depth_;
    keys_.pop_back();
    return check(events_.end_object());
  }
  // Arrays need no key set; they only count towards the depth.
  bool start_array(std::size_t) override { return deeper() && check(events_.start_array()); }
  bool end_array() override {
    --depth_;
    return check(events_.end_array());
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
    // Drop the library's "[json.exception.parse_error.101] " tag; the rest names problem and place.
    std::string_view what = ex.what();
    if (auto tag_end = what.find("] "); what.starts_with("[json.exception.") && tag_end != what.npos) {
      what.remove_prefix(tag_end + 2);
    }
    // Syntax errors carry their place; the only other kind, a number out of range, gets it added.
    if (what.starts_with("parse error")) {
      error = std::string(what);
      return false;
    }
    // A number out of range never reaches number(), so the flag is raised here instead.
    number_pending_ = true;
    return fail(std::string(what));
  }

 private:
  template <class N>
  bool number(N v) {
    // Raised only while a number is delivered. After a string or a bracket the last byte taken
    // belongs to the token itself, and fail() must not step back over it.
    number_pending_ = true;
    bool ok = check(events_.value(v));
    number_pending_ = false;
    return ok;
  }

  // Counts objects and arrays together, before the receiver hears of them: kMaxDepth open
  // containers are accepted, one more is refused.
  bool deeper() {
    if (++depth_ <= kMaxDepth) return true;
    return fail("nesting deeper than " + std::to_string(kMaxDepth) + " levels");
  }

  // An empty problem text means that the receiver accepted the event.
  bool check(const std::string& problem) { return problem.empty() || fail(problem); }

  bool fail(const std::string& problem) {
    // The parser has taken the offending token; after a number it has also read one byte more.
    std::size_t end = consumed_;
    // At the end of the text there is no extra byte, which the character test notices: for 12
    // alone, end stays 2. In {"a": 1} the closing brace has been read too, so end drops from 8 to
    // 7, the column of the 1.
    if (number_pending_ && end > 0 &&
        std::string_view("0123456789+-.eE").find(text_[end - 1]) == std::string_view::npos) {
      --end;
    }
    std::size_t line = 1;
    std::size_t line_start = 0;
    for (std::size_t i = 0; i + 1 < end; ++i) {
      if (text_[i] == '\n') {
        ++line;
        line_start = i + 1;
      }
    }
    // The last byte taken has index end - 1, so the difference is its column counted from 1, in
    // bytes rather than characters.
    error = problem + " at line " + std::to_string(line) + ", column " + std::to_string(end - line_start);
    return false;
  }

  Events& events_;
  std::string_view text_;
  const std::size_t& consumed_;
  std::vector<std::set<std::string>> keys_;
  bool unique_keys_;
  std::size_t depth_ = 0;
  bool number_pending_ = false;
};

}  // namespace

std::string_view describe(Kind kind) {
  switch (kind) {
    case Kind::Null: return "null";
    case Kind::Boolean: return "a boolean";
    case Kind::Number: return "a number";
    case Kind::String: return "a string";
    case Kind::Object: return "an object";
    case Kind::Array: return "an array";
    case Kind::Binary: return "binary data";
  }
  return "binary data";
}

Kind kind_of(const json& value) {
  if (value.is_null()) return Kind::Null;
  if (value.is_boolean()) return Kind::Boolean;
  if (value.is_number()) return Kind::Number;
  if (value.is_string()) return Kind::String;
  if (value.is_object()) return Kind::Object;
  if (value.is_array()) return Kind::Array;
  // Whatever is left counts as binary, a discarded value included.
  return Kind::Binary;
}

namespace {

// A template because json and ordered_json are distinct types. Strings go through dump, so they
// show with quotes and escapes.
template <class J>
std::string describe_found_value(const J& v) {
  switch (v.type()) {
    case J::value_t::null: return "null";
    case J::value_t::boolean: return std::string("boolean `") + (v.template get<bool>() ? "true" : "false") + "`";
    case J::value_t::number_integer:
    case J::value_t::number_unsigned: return "integer `" + v.dump() + "`";
    case J::value_t::number_float: return "floating point `" + v.dump() + "`";
    case J::value_t::string: return "string " + v.dump();
    case J::value_t::array: return "sequence";
    case J::value_t::object: return "map";
    default: return "bytes";
  }
}

}  // namespace

std::string describe_found(const nlohmann::json& v) { return describe_found_value(v); }
std::string describe_found(const nlohmann::ordered_json& v) { return describe_found_value(v); }

std::string type_problem(std::string_view name, std::string_view expected, Kind found) {
  return "\"" + std::string(name) + "\" must be " + std::string(expected) + ", found " + std::string(describe(found));
}

namespace {

Result<> read(std::string_view text, Events& events, bool unique_keys) {
  std::size_t consumed = 0;
  StrictSax sax(events, text, consumed, unique_keys);
  CountingIterator first(text.data(), &consumed);
  CountingIterator last(text.data() + text.size(), &consumed);
  // sax_parse also requires the input to end after the value, so trailing text other than
  // whitespace is an error.
  if (!json::sax_parse(first, last, &sax)) return invalid_argument(std::move(sax.error));
  return success();
}

}  // namespace

Result<> read_strict(std::string_view text, Events& events) { return read(text, events, true); }

// The depth limit still holds here; only the check for repeated keys is off.
Result<> read_limited(std::string_view text, Events& events) { return read(text, events, false); }

Result<json> parse_strict(std::string_view text) {
  DocumentBuilder dom;
  if (auto r = read(text, dom, true); !r) return std::move(r).error();
  return std::move(dom.root);
}

Result<json> parse_limited(std::string_view text) {
  DocumentBuilder dom;
  if (auto r = read(text, dom, false); !r) return std::move(r).error();
  return std::move(dom.root);
}

Result<nlohmann::ordered_json> parse_limited_ordered(std::string_view text) {
  // ordered_json keeps members in insertion order, where json sorts them by key.
  BasicDocumentBuilder<nlohmann::ordered_json> dom;
  if (auto r = read(text, dom, false); !r) return std::move(r).error();
  return std::move(dom.root);
}

}  // namespace ostrel::json
