/*
 * Parses JSON text by recursive descent into a tree that remembers where each value starts and
 * ends and how each number was spelled. The parser's methods share one read position, and each
 * leaves it just past what it accepted. The first failure records a message with its place, and
 * the false it returns travels up through the callers, so parse_json_tree yields either a tree or
 * one error, never a partial tree. A finished tree can be turned into a plain nlohmann value or
 * described for a message.
 */
#include "ostrel/common/json_tree.h"

#include "ostrel/base/utf8.h"

namespace ostrel::json {

JsonNode::JsonNode() = default;

namespace {

// The root has depth 0, so a value may sit inside at most 128 arrays and objects. This also bounds
// the recursion between value, array and object.
constexpr int kTreeMaxDepth = 128;

class Parser {
 public:
  // The text is only viewed, but nodes hold their own strings, so it need not outlive the parse.
  explicit Parser(std::string_view text) : text_(text) {}

  std::variant<JsonNode, JsonSyntaxError> run() {
    JsonNode node;
    if (!value(node, 0)) return error_;
    return node;
  }

 private:
  // The position once `consumed` bytes have been read.
  TextPos pos_at(std::size_t consumed) const {
    // The column is the number of bytes read since the last newline. With the five bytes of "[\n
    // 1" read, the newline at index 1 sets line_start to 2, and the column is 5 - 2 = 3, that of
    // the digit.
    TextPos pos;
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < consumed && i < text_.size(); ++i) {
      if (text_[i] == '\n') {
        ++pos.line;
        line_start = i + 1;
      }
    }
    pos.column = std::min(consumed, text_.size()) - line_start;
    return pos;
  }
  bool fail(std::string message, std::size_t consumed) {
    error_ = {std::move(message), pos_at(consumed)};
    return false;
  }
  // A problem with the byte at `at_`, which counts as read.
  bool fail_here(std::string message) { return fail(std::move(message), at_ + 1); }
  void skip_ws() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
      ++at_;
  }
  bool eof() const { return at_ >= text_.size(); }

  bool value(JsonNode& node, int depth) {
    skip_ws();
    // Tested before the depth, because everything below needs a byte at `at_`.
    if (eof()) return fail("EOF while parsing a value", at_);
    if (depth > kTreeMaxDepth) return fail_here("recursion limit exceeded");
    const char c = text_[at_];
    // Adding 1 counts the first byte as read, so start and end both name bytes of the value: 12 at
    // the beginning of the text starts at column 1 and ends at column 2.
    node.start = pos_at(at_ + 1);
    bool ok = false;
    switch (c) {
      case 'n': ok = literal("null", node, JsonNode::Type::Null, false); break;
      case 't': ok = literal("true", node, JsonNode::Type::Boolean, true); break;
      case 'f': ok = literal("false", node, JsonNode::Type::Boolean, false); break;
      case '"':
        node.type = JsonNode::Type::String;
        ok = string(node.text);
        break;
      case '[': ok = array(node, depth); break;
      case '{': ok = object(node, depth); break;
      default:
        if (c == '-' || (c >= '0' && c <= '9')) {
          ok = number(node);
        } else {
          return fail_here("expected value");
        }
    }
    if (ok) node.end = pos_at(at_);
    return ok;
  }

  // What follows the word is left to the caller: in [nullx] the array reports the x.
  bool literal(std::string_view word, JsonNode& node, JsonNode::Type type, bool boolean) {
    for (char expected : word) {
      if (eof()) return fail("EOF while parsing a value", at_);
      if (text_[at_] != expected) return fail_here("expected ident");
      ++at_;
    }
    node.type = type;
    node.boolean = boolean;
    return true;
  }

  bool number(JsonNode& node) {
    const std::size_t start = at_;
    bool is_float = false;
    if (text_[at_] == '-') ++at_;
    if (eof()) return fail("EOF while parsing a value", at_);
    // A leading zero stands alone: in [01] the number ends after the 0, and the array then refuses
    // the 1.
    if (text_[at_] == '0') {
      ++at_;
    } else if (text_[at_] >= '1' && text_[at_] <= '9') {
      while (!eof() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
    } else {
      return fail_here("invalid number");
    }
    if (!eof() && text_[at_] == '.') {
      is_float = true;
      ++at_;
      if (eof()) return fail("EOF while parsing a value", at_);
      if (text_[at_] < '0' || text_[at_] > '9') return fail_here("invalid number");
      while (!eof() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
    }
    if (!eof() && (text_[at_] == 'e' || text_[at_] == 'E')) {
      is_float = true;
      ++at_;
      if (!eof() && (text_[at_] == '+' || text_[at_] == '-')) ++at_;
      if (eof()) return fail("EOF while parsing a value", at_);
      if (text_[at_] < '0' || text_[at_] > '9') return fail_here("invalid number");
      while (!eof() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
    }
    // Kept as written, so 1.50 does not turn into 1.5.
    node.text = std::string(text_.substr(start, at_ - start));
    node.type = is_float ? JsonNode::Type::Float : JsonNode::Type::Integer;
    if (!is_float) {
      // Integers beyond 64 bits are read as floating point, as they would be written back.
      auto parsed = nlohmann::json::parse(node.text, nullptr, false);
      // For example, 18446744073709551615 fits an unsigned 64-bit integer and stays Integer, while
      // 18446744073709551616 becomes Float although it has no point or exponent.
      if (parsed.is_number_float()) node.type = JsonNode::Type::Float;
    }
    return true;
  }

  // Expects a code point up to 0x10FFFF that is not a surrogate, which string() ensures. The top
  // bits go into the lead byte and six bits into each following one: 0xE9 gives 0xC0 | 0x03 =
  // 0xC3, then 0x80 | 0x29 = 0xA9.
  static void append_utf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  // Reads exactly four digits and leaves the position after them; for 00e9 `out` goes through 0,
  // 0, 14 and 233.
  bool hex4(unsigned& out) {
    out = 0;
    for (int i = 0; i < 4; ++i) {
      if (eof()) return fail("EOF while parsing a string", at_);
      const char c = text_[at_];
      unsigned digit;
      if (c >= '0' && c <= '9') {
        digit = static_cast<unsigned>(c - '0');
      } else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f') {
        // Setting bit 0x20 folds upper case onto lower, so B and b both give 11.
        digit = static_cast<unsigned>((c | 0x20) - 'a' + 10);
      } else {
        return fail_here("invalid escape");
      }
      out = out * 16 + digit;
      ++at_;
    }
    return true;
  }

  // The position must be on the opening quote; on success it ends up just past the closing one.
  bool string(std::string& out) {
    ++at_;  // opening quote
    out.clear();
    while (true) {
      if (eof()) return fail("EOF while parsing a string", at_);
      const char c = text_[at_];
      if (c == '"') {
        ++at_;
        break;
      }
      // Where char is signed, bytes from 0x80 up are negative, and without the cast UTF-8 text
      // would be refused as control characters.
      if (static_cast<unsigned char>(c) < 0x20)
        return fail_here("control character (\\u0000-\\u001F) found while parsing a string");
      if (c != '\\') {
        out += c;
        ++at_;
        continue;
      }
      ++at_;
      if (eof()) return fail("EOF while parsing a string", at_);
      // The letter is consumed at once, so errors raised in this switch pass `at_` itself instead
      // of going through fail_here, which would count one byte too many.
      const char e = text_[at_++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          unsigned cp = 0;
          if (!hex4(cp)) return false;
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (at_ + 1 >= text_.size() || text_[at_] != '\\' || text_[at_ + 1] != 'u') {
              return fail("unexpected end of hex escape", at_);
            }
            at_ += 2;
            unsigned low = 0;
            if (!hex4(low)) return false;
            if (low < 0xDC00 || low > 0xDFFF) return fail("lone leading surrogate in hex escape", at_);
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            return fail("lone leading surrogate in hex escape", at_);
          }
          append_utf8(out, cp);
          break;
        }
        default: return fail("invalid escape", at_);
      }
    }
    // Escapes add only complete characters, so a failure here comes from raw bytes in the text.
    // The place reported is the closing quote, not the bad byte.
    if (!is_valid_utf8(out)) return fail("invalid unicode code point", at_);
    return true;
  }

  bool array(JsonNode& node, int depth) {
    node.type = JsonNode::Type::Array;
    ++at_;
    skip_ws();
    if (eof()) return fail("EOF while parsing a list", at_);
    // With the empty list handled here, a bracket met after a comma below can only mean a trailing
    // comma.
    if (text_[at_] == ']') {
      ++at_;
      return true;
    }
    while (true) {
      JsonNode item;
      if (!value(item, depth + 1)) return false;
      node.items.push_back(std::move(item));
      skip_ws();
      if (eof()) return fail("EOF while parsing a list", at_);
      if (text_[at_] == ']') {
        ++at_;
        return true;
      }
      if (text_[at_] != ',') return fail_here("expected `,` or `]`");
      ++at_;
      skip_ws();
      // If the text ends after the comma, the next value() call reports it.
      if (!eof() && text_[at_] == ']') return fail_here("trailing comma");
    }
  }

  bool object(JsonNode& node, int depth) {
    node.type = JsonNode::Type::Object;
    ++at_;
    skip_ws();
    if (eof()) return fail("EOF while parsing an object", at_);
    if (text_[at_] == '}') {
      ++at_;
      return true;
    }
    while (true) {
      skip_ws();
      if (eof()) return fail("EOF while parsing an object", at_);
      if (text_[at_] != '"') return fail_here(text_[at_] == '}' ? "trailing comma" : "key must be a string");
      std::string key;
      if (!string(key)) return false;
      // Gets one entry per member in the same order, so key_ends[i] is the place of the closing
      // quote of the key in members[i].
      node.key_ends.push_back(pos_at(at_));
      skip_ws();
      if (eof()) return fail("EOF while parsing an object", at_);
      if (text_[at_] != ':') return fail_here("expected `:`");
      ++at_;
      JsonNode member;
      if (!value(member, depth + 1)) return false;
      // Repeated keys are all kept, in text order.
      node.members.emplace_back(std::move(key), std::move(member));
      skip_ws();
      if (eof()) return fail("EOF while parsing an object", at_);
      if (text_[at_] == '}') {
        ++at_;
        return true;
      }
      if (text_[at_] != ',') return fail_here("expected `,` or `}`");
      ++at_;
    }
  }

  std::string_view text_;
  std::size_t at_ = 0;
  JsonSyntaxError error_;
};

}  // namespace

std::variant<JsonNode, JsonSyntaxError> parse_json_tree(std::string_view text) { return Parser(text).run(); }

nlohmann::json to_json(const JsonNode& node) {
  switch (node.type) {
    case JsonNode::Type::Null: return nullptr;
    case JsonNode::Type::Boolean: return node.boolean;
    case JsonNode::Type::Integer:
    case JsonNode::Type::Float: return nlohmann::json::parse(node.text);
    case JsonNode::Type::String: return node.text;
    case JsonNode::Type::Array: {
      // Made an array explicitly, because a default-constructed json is null and an empty list
      // would stay null.
      nlohmann::json out = nlohmann::json::array();
      for (const auto& item : node.items) out.push_back(to_json(item));
      return out;
    }
    case JsonNode::Type::Object: {
      nlohmann::json out = nlohmann::json::object();
      // Assigning by key lets the last of several repeated keys win: {"a":1,"a":2} becomes
      // {"a":2}.
      for (const auto& [key, member] : node.members) out[key] = to_json(member);
      return out;
    }
  }
  return nullptr;
}

// Numbers show the spelling from the text, such as floating point `1.50`; strings go through dump
// to gain quotes and escapes.
std::string describe_found(const JsonNode& node) {
  switch (node.type) {
    case JsonNode::Type::Null: return "null";
    case JsonNode::Type::Boolean: return node.boolean ? "boolean `true`" : "boolean `false`";
    case JsonNode::Type::Integer: return "integer `" + node.text + "`";
    case JsonNode::Type::Float: return "floating point `" + node.text + "`";
    case JsonNode::Type::String: return "string " + nlohmann::json(node.text).dump();
    case JsonNode::Type::Array: return "sequence";
    case JsonNode::Type::Object: return "map";
  }
  return "null";
}

}  // namespace ostrel::json
