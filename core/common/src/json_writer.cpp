#include "ostrel/common/json_writer.h"

#include <algorithm>
#include <array>

#include "ostrel/base/utf8.h"

namespace ostrel {

namespace {

// What nlohmann's serializer writes for the value itself at this depth; used for scalars and
// binary values, and for a string that is not valid UTF-8, so that the same exception leaves.
void append_by_library(std::string& out, const nlohmann::json& value, int indent = -1, int depth = 0) {
  nlohmann::detail::serializer<nlohmann::json> writer(nlohmann::detail::output_adapter<char>(out), ' ');
  const bool pretty = indent >= 0;
  const auto step = static_cast<unsigned>(pretty ? indent : 0);
  writer.dump(value, pretty, false, step, step * static_cast<unsigned>(depth));
}

// Bytes each input byte takes once escaped: 1 for most, 2 for a short escape, 6 for \u00XX.
constexpr std::array<unsigned char, 256> kEscapedWidth = [] {
  std::array<unsigned char, 256> width{};
  for (auto& w : width) w = 1;
  for (int c = 0; c < 0x20; ++c) width[c] = 6;
  for (unsigned char c : {'"', '\\', '\b', '\f', '\n', '\r', '\t'}) width[c] = 2;
  return width;
}();

// Room for `extra` more bytes. A large string gets a little slack, so that the few bytes written
// after it (closing brackets, the next small member) do not move the whole text once more; many
// small ones grow the buffer geometrically.
void make_room(std::string& out, std::size_t extra) {
  const std::size_t need = out.size() + extra;
  if (need <= out.capacity()) return;
  out.reserve(std::max(need + need / 64 + 256, 2 * out.capacity()));
}

// Sized once, then written a run at a time: a diff escapes a few bytes on every line, and the
// room is reserved rather than resized so that no byte is written twice.
void append_string(std::string& out, const std::string& text) {
  if (!is_valid_utf8(text)) {
    append_by_library(out, nlohmann::json(text));
    return;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::size_t escaped = 0;
  for (unsigned char c : text) escaped += kEscapedWidth[c];
  make_room(out, escaped + 2);
  out += '"';
  const char* run = text.data();
  const char* const end = run + text.size();
  for (const char* p = run; p != end; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (kEscapedWidth[c] == 1) continue;
    out.append(run, static_cast<std::size_t>(p - run));
    run = p + 1;
    char escape[6] = {'\\', 0, 0, 0, 0, 0};
    std::size_t length = 2;
    switch (c) {
      case '"': escape[1] = '"'; break;
      case '\\': escape[1] = '\\'; break;
      case '\b': escape[1] = 'b'; break;
      case '\f': escape[1] = 'f'; break;
      case '\n': escape[1] = 'n'; break;
      case '\r': escape[1] = 'r'; break;
      case '\t': escape[1] = 't'; break;
      default:
        escape[1] = 'u';
        escape[2] = '0';
        escape[3] = '0';
        escape[4] = kHex[c >> 4];
        escape[5] = kHex[c & 15];
        length = 6;
    }
    out.append(escape, length);
  }
  out.append(run, static_cast<std::size_t>(end - run));
  out += '"';
}

void append_value(std::string& out, const nlohmann::json& value, int indent, int depth) {
  const bool pretty = indent >= 0;
  auto line_start = [&](int level) {
    out += '\n';
    out.append(static_cast<std::size_t>(indent) * static_cast<std::size_t>(level), ' ');
  };
  if (value.is_object()) {
    if (value.empty()) {
      out += "{}";
      return;
    }
    out += '{';
    bool first = true;
    for (auto it = value.begin(); it != value.end(); ++it) {
      if (!first) out += ',';
      first = false;
      if (pretty) line_start(depth + 1);
      append_string(out, it.key());
      out += pretty ? ": " : ":";
      append_value(out, it.value(), indent, depth + 1);
    }
    if (pretty) line_start(depth);
    out += '}';
  } else if (value.is_array()) {
    if (value.empty()) {
      out += "[]";
      return;
    }
    out += '[';
    bool first = true;
    for (const auto& element : value) {
      if (!first) out += ',';
      first = false;
      if (pretty) line_start(depth + 1);
      append_value(out, element, indent, depth + 1);
    }
    if (pretty) line_start(depth);
    out += ']';
  } else if (value.is_string()) {
    append_string(out, value.get_ref<const std::string&>());
  } else {
    append_by_library(out, value, indent, depth);
  }
}

}  // namespace

void append_json_text(std::string& out, const nlohmann::json& value, int indent) {
  append_value(out, value, indent, 0);
}

}  // namespace ostrel
