// JSON-RPC 2.0 records of the sidecar's MCP channel: reading one request strictly and writing one
// answer in its fixed layout (envelope and error in declared order, every other object sorted).
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace ostrel::mcp_sidecar::protocol {

struct JsonRpcError {
  std::int64_t code = 0;
  std::string message;
  std::optional<nlohmann::json> data;
};

// The error as a generic (sorted) object, for tool payloads: "code", "data", "message".
nlohmann::json error_value(const JsonRpcError& error);

JsonRpcError invalid_params_error(std::string details);

struct JsonRpcRequest {
  std::string jsonrpc;
  bool has_id_member = false;        // an "id" member was present, even as null
  std::optional<nlohmann::json> id;  // null counts as no id
  std::string method;
  nlohmann::json params;  // null when absent
};

// Why a message could not be taken as a request.
struct ParseFailure {
  bool batch = false;   // a JSON array: refused before reading
  bool syntax = false;  // not JSON at all (-32700); otherwise the request reading failed (-32600)
  std::string details;
};

// Parses and reads one message text. Texts follow the usual deserializer wording ("missing field
// `method`", "duplicate field `id`", "invalid type: integer `5`, expected a string"), with the
// reader's position appended where it stopped.
std::variant<JsonRpcRequest, ParseFailure> read_request(std::string_view text);

// The top-level "id" of a message that could not be read as a request, when it can still be read
// there: a text, a number, a boolean or null given once, in a top-level object, and complete
// before any point where the text stops being JSON (a head cut from an oversized message, a
// nesting too deep, a member of the wrong type). Nothing otherwise.
std::optional<nlohmann::json> readable_id(std::string_view text);

struct JsonRpcResponse {
  nlohmann::json id;  // null when there is no id to echo
  std::optional<nlohmann::json> result;
  std::optional<JsonRpcError> error;
};

// Compact JSON: "jsonrpc", "id", then "result" or "error" ("code", "message", "data"). Never
// fails: a response that cannot be written becomes an internal error with id null.
std::string serialize_response(const JsonRpcResponse& response);

// Pretty JSON (two-space indent, sorted keys) as tool results carry it; a value that cannot be
// written gives the one-line internal_serialization_error object.
std::string pretty_json(const nlohmann::json& value);

// {"content": [{"text": <pretty payload>, "type": "text"}], "isError": is_error}
nlohmann::json text_tool_result(const nlohmann::json& payload, bool is_error);

}  // namespace ostrel::mcp_sidecar::protocol
