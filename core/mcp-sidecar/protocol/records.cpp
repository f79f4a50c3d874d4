#include "protocol/records.h"

#include <string>
#include <utility>
#include <vector>

#include "ostrel/common/json_reader.h"
#include "ostrel/common/json_writer.h"
#include "ostrel/common/text.h"

namespace ostrel::mcp_sidecar::protocol {

namespace {

using nlohmann::json;

// How the usual deserializer names an unexpected value: integer `5`, string "x", map, ...
std::string unexpected(const json& value) {
  switch (value.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: return "integer `" + value.dump() + "`";
    case json::value_t::number_float: return "floating point `" + value.dump() + "`";
    case json::value_t::string: return "string " + value.dump();
    default: return "unexpected value";
  }
}

// Builds the document while checking the request's own members as they come, so a problem is
// reported where the reader stands.
class RequestEvents final : public ostrel::json::Events {
 public:
  std::string value(json v) override {
    if (depth_ == 0) {
      root_ = v;
      return "invalid type: " + unexpected(v) + ", expected struct JsonRpcRequest";
    }
    if (depth_ == 1 && expect_string_ && !v.is_string())
      return "invalid type: " + unexpected(v) + ", expected a string";
    return add(std::move(v));
  }
  std::string start_object() override {
    if (depth_ == 1 && expect_string_) return "invalid type: map, expected a string";
    ++depth_;
    stack_.push_back(json::object());
    return {};
  }
  std::string key(std::string name) override {
    if (depth_ == 1) {
      expect_string_ = name == "jsonrpc" || name == "method";
      seen_jsonrpc_ |= name == "jsonrpc";
      seen_method_ |= name == "method";
    }
    keys_.push_back(std::move(name));
    return {};
  }
  std::string end_object() override {
    if (depth_ == 1) {
      if (!seen_jsonrpc_) return "missing field `jsonrpc`";
      if (!seen_method_) return "missing field `method`";
    }
    return close();
  }
  std::string start_array() override {
    if (depth_ == 1 && expect_string_) return "invalid type: sequence, expected a string";
    ++depth_;
    stack_.push_back(json::array());
    return {};
  }
  std::string end_array() override { return close(); }

  int depth() const { return depth_; }
  const json& root() const { return root_; }

 private:
  std::string add(json v) {
    json& top = stack_.back();
    if (top.is_object()) {
      top[keys_.back()] = std::move(v);
      keys_.pop_back();
    } else {
      top.push_back(std::move(v));
    }
    return {};
  }
  std::string close() {
    json done = std::move(stack_.back());
    stack_.pop_back();
    --depth_;
    if (depth_ == 0) {
      root_ = std::move(done);
      return {};
    }
    return add(std::move(done));
  }

  int depth_ = 0;
  bool expect_string_ = false;
  bool seen_jsonrpc_ = false;
  bool seen_method_ = false;
  std::vector<json> stack_;
  std::vector<std::string> keys_;
  json root_;
};

// The strict reader words a repeat as `duplicate key "name" at ...`; a request member is a field.
std::string duplicate_field_text(const std::string& text) {
  const std::string prefix = "duplicate key \"";
  const auto end = text.find("\" at ");
  if (text.rfind(prefix, 0) != 0 || end == std::string::npos) return text;
  return "duplicate field `" + text.substr(prefix.size(), end - prefix.size()) + "`" + text.substr(end + 1);
}

void write_error(std::string& out, const JsonRpcError& error) {
  out += "{\"code\":";
  out += std::to_string(error.code);
  out += ",\"message\":";
  out += json(error.message).dump();
  if (error.data) {
    out += ",\"data\":";
    out += error.data->dump();
  }
  out += '}';
}

// Compact JSON appended in place: a tool result can hold a whole diff, which a dump() into a
// string of its own would copy once more.
void append_json(std::string& out, const json& value) { append_json_text(out, value); }

std::string write_response(const JsonRpcResponse& response) {
  std::string out = "{\"jsonrpc\":\"2.0\",\"id\":";
  out += response.id.dump();
  if (response.result) {
    out += ",\"result\":";
    append_json(out, *response.result);
  }
  if (response.error) {
    out += ",\"error\":";
    write_error(out, *response.error);
  }
  out += '}';
  return out;
}

}  // namespace

json error_value(const JsonRpcError& error) {
  json value = {{"code", error.code}, {"message", error.message}};
  if (error.data) value["data"] = *error.data;
  return value;
}

JsonRpcError invalid_params_error(std::string details) {
  return {-32602, "Invalid params", json{{"details", std::move(details)}}};
}

namespace {

// Finds the top-level "id" without building the message, so that a text nested far too deep (the
// reader keeps its own stack, not ours) or cut short still gives it. A value counts once the next
// token began, which shows that the value itself was complete.
class IdFinder : public nlohmann::json_sax<json> {
 public:
  bool null() override { return value(json(nullptr)); }
  bool boolean(bool v) override { return value(json(v)); }
  bool number_integer(number_integer_t v) override { return value(json(v)); }
  bool number_unsigned(number_unsigned_t v) override { return value(json(v)); }
  bool number_float(number_float_t v, const string_t&) override { return value(json(v)); }
  bool string(string_t& v) override { return value(json(v)); }
  bool binary(binary_t&) override { return value(json()); }
  bool start_object(std::size_t) override {
    next_token();
    if (depth_ == 0) object_root_ = true;
    ++depth_;
    return true;
  }
  bool end_object() override {
    next_token();
    --depth_;
    return true;
  }
  bool start_array(std::size_t) override {
    next_token();
    ++depth_;
    return object_root_;
  }
  bool end_array() override {
    next_token();
    --depth_;
    return true;
  }
  bool key(string_t& k) override {
    next_token();
    id_key_ = depth_ == 1 && k == "id";
    if (id_key_ && ++id_keys_ > 1) found_.reset();
    return id_keys_ <= 1;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    pending_.reset();
    return false;
  }

  std::optional<json> found() {
    next_token();  // a value that ended the text whole
    return id_keys_ == 1 ? found_ : std::nullopt;
  }

 private:
  void next_token() {
    if (pending_) found_ = std::move(pending_);
    pending_.reset();
  }
  bool value(json v) {
    next_token();
    if (depth_ == 0) return false;  // a scalar message has no id
    if (depth_ == 1 && id_key_) pending_ = std::move(v);
    id_key_ = false;
    return true;
  }

  int depth_ = 0;
  bool object_root_ = false;
  bool id_key_ = false;
  int id_keys_ = 0;
  std::optional<json> pending_;
  std::optional<json> found_;
};

}  // namespace

std::optional<json> readable_id(std::string_view text) {
  IdFinder finder;
  const bool whole = json::sax_parse(text.begin(), text.end(), &finder, json::input_format_t::json, true);
  (void)whole;
  return finder.found();
}

std::variant<JsonRpcRequest, ParseFailure> read_request(std::string_view text) {
  // First the whole text as JSON, so a syntax error anywhere wins over a misfit member; then the
  // request reading, which places its problems.
  auto parsed = ostrel::json::parse_strict(text);
  if (!parsed.ok() && parsed.error().message.rfind("parse error", 0) == 0)
    return ParseFailure{false, true, parsed.error().message};
  // Nested past the reader's limit: refused as it is, whatever its outer shape.
  if (!parsed.ok() && parsed.error().message.rfind("nesting deeper than", 0) == 0)
    return ParseFailure{false, false, parsed.error().message};
  if (parsed.ok() && parsed->is_array()) return ParseFailure{true, false, {}};
  if (!parsed.ok() && trim_ascii_white_space(text).starts_with('[')) return ParseFailure{true, false, {}};
  RequestEvents events;
  auto read = ostrel::json::read_strict(text, events);
  if (!read.ok()) {
    const std::string& message = read.error().message;
    if (message.rfind("duplicate key", 0) == 0 && events.depth() == 1)
      return ParseFailure{false, false, duplicate_field_text(message)};
    return ParseFailure{false, false, message};
  }
  const json& root = events.root();
  JsonRpcRequest request;
  request.jsonrpc = root.at("jsonrpc").get<std::string>();
  request.method = root.at("method").get<std::string>();
  if (auto it = root.find("id"); it != root.end()) {
    request.has_id_member = true;
    if (!it->is_null()) request.id = *it;
  }
  if (auto it = root.find("params"); it != root.end()) request.params = *it;
  return request;
}

std::string serialize_response(const JsonRpcResponse& response) {
  try {
    return write_response(response);
  } catch (const std::exception& first) {
    try {
      return write_response(
          {json(nullptr), std::nullopt, JsonRpcError{-32603, "Internal error", json{{"details", first.what()}}}});
    } catch (const std::exception&) {
      return R"({"jsonrpc":"2.0","id":null,"error":{"code":-32603,"message":"Internal error"}})";
    }
  }
}

std::string pretty_json(const json& value) {
  try {
    return json_text(value, 2);
  } catch (const std::exception& e) {
    return std::string(R"({"error":{"code":"internal_serialization_error","message":")") + e.what() + "\"}}";
  }
}

json text_tool_result(const json& payload, bool is_error) {
  return {{"content", json::array({json{{"text", pretty_json(payload)}, {"type", "text"}}})}, {"isError", is_error}};
}

}  // namespace ostrel::mcp_sidecar::protocol
