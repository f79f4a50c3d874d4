/*
 * Locates the configuration files of known MCP hosts, tells whether one holds the `ostrel` entry,
 * and builds the new text that adds or replaces that entry. The merge first has the JSON parser
 * check the text, then reads it again into a tree that keeps numbers and strings as written, edits
 * that tree and prints it. The second reader reports no errors of its own, so the check must come
 * first. Nothing here writes a file: the merged text or a refusal goes back to the caller.
 */
#include "commands/agents/host_config.h"

#include <algorithm>
#include <cstring>
#include <nlohmann/json.hpp>

#include "ostrel/common/atomic_file.h"
#include "ostrel/common/json_reader.h"
#include "ostrel/common/text.h"

namespace ostrel::desktop::commands::agents {

namespace {

namespace fs = std::filesystem;

// A JSON value that keeps the text of its scalars as written. Only built from text that the
// parser has already accepted.
struct RawValue {
  enum class Kind { Scalar, Object, Array } kind = Kind::Scalar;
  std::string raw;                    // a scalar's text, strings with their quotes and escapes
  // In an object the three lists run in parallel, index by index, so they must grow and shrink
  // together; an array fills only values, and a scalar only raw.
  std::vector<std::string> keys;      // an object's member names, decoded, for ordering and look-up
  std::vector<std::string> raw_keys;  // the same as written, quotes included
  std::vector<RawValue> values;       // an object's member values, or an array's items

  // The pointer leads into values, so a later append or erase on the same object can leave it
  // dangling.
  RawValue* find(std::string_view key) {
    for (std::size_t i = 0; i < keys.size(); ++i)
      if (keys[i] == key) return &values[i];
    return nullptr;
  }
  void erase(std::string_view key) {
    for (std::size_t i = 0; i < keys.size(); ++i)
      if (keys[i] == key) {
        keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(i));
        raw_keys.erase(raw_keys.begin() + static_cast<std::ptrdiff_t>(i));
        values.erase(values.begin() + static_cast<std::ptrdiff_t>(i));
        return;
      }
  }
  RawValue& append(std::string key, std::string raw_key, RawValue value) {
    keys.push_back(std::move(key));
    raw_keys.push_back(std::move(raw_key));
    values.push_back(std::move(value));
    return values.back();
  }
};

// Recursive descent that relies on well-formed input: it steps over colons and commas without
// looking at them. The viewed text must outlive the reader, but the values it returns own their
// copies.
class RawReader {
 public:
  explicit RawReader(std::string_view text) : text_(text) {}

  RawValue value() {
    skip_space();
    char c = text_[pos_];
    if (c == '{') return object();
    if (c == '[') return array();
    RawValue v;
    std::size_t start = pos_;
    if (c == '"') {
      string_end();
    } else {
      while (pos_ < text_.size() && !std::strchr(",]} \t\r\n", text_[pos_])) ++pos_;
    }
    // Kept as text because a trip through a double could change it: `1.50` goes back out as
    // `1.50`, and a very long integer keeps its digits.
    v.raw = std::string(text_.substr(start, pos_ - start));
    return v;
  }

 private:
  void skip_space() {
    while (pos_ < text_.size() && std::strchr(" \t\r\n", text_[pos_])) ++pos_;
  }
  // A backslash skips two bytes, so an escaped quote does not end the string: in `"a\"b"`, read
  // from 0, pos_ goes 1, 2, 4, 5 and ends at 6, past the closing quote.
  void string_end() {
    ++pos_;  // opening quote
    while (text_[pos_] != '"') pos_ += text_[pos_] == '\\' ? 2 : 1;
    ++pos_;
  }
  RawValue object() {
    RawValue v;
    v.kind = RawValue::Kind::Object;
    ++pos_;
    skip_space();
    if (text_[pos_] == '}') {
      ++pos_;
      return v;
    }
    for (;;) {
      skip_space();
      std::size_t start = pos_;
      string_end();
      std::string raw_key(text_.substr(start, pos_ - start));
      std::string key = nlohmann::json::parse(raw_key).get<std::string>();
      skip_space();
      ++pos_;  // ':'
      RawValue member = value();
      // A repeated key keeps its last value, as every JSON reader of the hosts does.
      v.erase(key);
      v.append(std::move(key), std::move(raw_key), std::move(member));
      skip_space();
      if (text_[pos_++] == '}') return v;
    }
  }
  RawValue array() {
    RawValue v;
    v.kind = RawValue::Kind::Array;
    ++pos_;
    skip_space();
    if (text_[pos_] == ']') {
      ++pos_;
      return v;
    }
    for (;;) {
      v.values.push_back(value());
      skip_space();
      if (text_[pos_++] == ']') return v;
    }
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

// The caller has already placed the cursor, so only inner lines are padded: at depth 1, members
// get four spaces and the closing bracket two. Object members come out sorted by decoded key, not
// in the file's order; array items keep theirs.
void write_indented(const RawValue& v, int depth, std::string& out) {
  std::string pad(static_cast<std::size_t>(depth + 1) * 2, ' ');
  std::string close_pad(static_cast<std::size_t>(depth) * 2, ' ');
  switch (v.kind) {
    case RawValue::Kind::Scalar: out += v.raw; return;
    case RawValue::Kind::Object: {
      if (v.keys.empty()) {
        out += "{}";
        return;
      }
      std::vector<std::size_t> order(v.keys.size());
      for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
      std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return v.keys[a] < v.keys[b]; });
      out += "{\n";
      for (std::size_t i = 0; i < order.size(); ++i) {
        out += pad + v.raw_keys[order[i]] + ": ";
        write_indented(v.values[order[i]], depth + 1, out);
        out += i + 1 < order.size() ? ",\n" : "\n";
      }
      out += close_pad + "}";
      return;
    }
    case RawValue::Kind::Array: {
      if (v.values.empty()) {
        out += "[]";
        return;
      }
      out += "[\n";
      for (std::size_t i = 0; i < v.values.size(); ++i) {
        out += pad;
        write_indented(v.values[i], depth + 1, out);
        out += i + 1 < v.values.size() ? ",\n" : "\n";
      }
      out += close_pad + "]";
      return;
    }
  }
}

Result<std::string> refuse(std::string text) { return Error{ErrorCode::kFailedPrecondition, std::move(text)}; }

}  // namespace

// Claude Code is detected by its configuration file itself, the others by their folder: with
// `.cursor` present but no `mcp.json`, Cursor counts as installed and a registration can create
// the file.
std::vector<McpHostCandidate> mcp_host_candidates(const std::optional<fs::path>& home) {
  if (!home || home->empty()) return {};
  const fs::path& h = *home;
  return {
      {h / ".claude.json", "claude-code", "Claude Code", h / ".claude.json"},
      {h / ".config" / "Claude" / "claude_desktop_config.json", "claude-desktop", "Claude Desktop",
       h / ".config" / "Claude"},
      {h / ".cursor" / "mcp.json", "cursor", "Cursor", h / ".cursor"},
      {h / ".codeium" / "windsurf" / "mcp_config.json", "windsurf", "Windsurf", h / ".codeium" / "windsurf"},
  };
}

// Looks only for the key, not at what the entry holds, so an entry with an outdated sidecar path
// still counts as connected.
bool mcp_host_config_connected(const fs::path& config_path) {
  auto text = ostrel::read_file(config_path);
  if (!text) return false;
  // A host file that does not read as JSON holds no entry of ours: not connected.
  auto parsed = ostrel::json::parse_limited(*text);
  if (!parsed || !parsed->is_object()) return false;
  auto servers = parsed->find("mcpServers");
  return servers != parsed->end() && servers->is_object() && servers->contains("ostrel");
}

Result<std::string> merge_ostrel_mcp_entry(std::string_view previous, const std::string& sidecar_path,
                                           const std::optional<std::string>& bridge_address,
                                           const std::optional<std::string>& gateway_address,
                                           const std::optional<std::string>& run_dir) {
  std::string_view text = is_blank(previous) ? std::string_view("{}") : previous;
  // Also bounds the nesting the recursive reader below descends into.
  if (auto checked = ostrel::json::parse_limited(text); !checked)
    return refuse("Existing config is not valid JSON; not touching it: " + checked.error().message);
  // The reader skips white space itself, so a leading byte-order mark is the only thing the
  // parser above accepts that it does not: drop it.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  RawValue root = RawReader(text).value();
  if (root.kind != RawValue::Kind::Object) return refuse("Existing config root is not a JSON object; not touching it.");
  RawValue* servers = root.find("mcpServers");
  if (!servers) {
    RawValue empty;
    empty.kind = RawValue::Kind::Object;
    // servers now points into root's values, so nothing may be appended to or erased from root
    // itself until the last use below.
    servers = &root.append("mcpServers", "\"mcpServers\"", std::move(empty));
  } else if (servers->kind != RawValue::Kind::Object) {
    return refuse("`mcpServers` exists but is not an object; not touching it.");
  }
  nlohmann::json env = nlohmann::json::object();
  if (bridge_address) env["OSTREL_MCP_HANDSHAKE_ADDR"] = *bridge_address;
  if (gateway_address) env["OSTREL_GATEWAY_ADDR"] = *gateway_address;
  if (run_dir) env["OSTREL_RUN_DIR"] = *run_dir;
  nlohmann::json entry = {{"command", sidecar_path}, {"env", env}};
  // Printing and rereading turns the entry into the tree's own form. The replace handler puts
  // U+FFFD for bytes that are not valid UTF-8, as a path may hold, where the default would throw.
  RawValue ostrel = RawReader(entry.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)).value();
  // append does not look for an existing key, so the old entry goes first. It is replaced whole,
  // including fields added by hand; the other servers stay.
  servers->erase("ostrel");
  servers->append("ostrel", "\"ostrel\"", std::move(ostrel));
  std::string out;
  write_indented(root, 0, out);
  return out;
}

}  // namespace ostrel::desktop::commands::agents
