/*
 * Turns one message text into at most one compact JSON-RPC answer. handle_frame sifts a message in
 * a fixed order: unreadable text, notifications, a wrong protocol version, and last the method
 * name. Tool calls go through tools_call, which times the routing and hands over an audit line
 * before the answer is returned. No state is kept here between messages, so a tool call is taken
 * even when no initialize came before it.
 */
#include "server/dispatch.h"

#include <chrono>
#include <variant>

#include "ostrel/base/utf8.h"
#include "protocol/records.h"
#include "tools/catalogue.h"
#include "tools/routing.h"

namespace ostrel::mcp_sidecar::server {

namespace {

using nlohmann::json;
using protocol::JsonRpcError;
using protocol::JsonRpcResponse;

std::string error_answer(json id, JsonRpcError error) {
  return protocol::serialize_response({std::move(id), std::nullopt, std::move(error)});
}

// The answer is the same for every client: the version named in the request's params is not
// consulted.
json initialize_result() {
  return {{"capabilities", {{"tools", {{"listChanged", false}}}}},
          {"protocolVersion", "2024-11-05"},
          {"serverInfo", {{"name", "ostrel-mcp-sidecar"}, {"version", "0.1.0"}}}};
}

// Routes the call and appends its audit line before the answer goes out.
JsonRpcResponse tools_call(const Settings& settings, json id, const json& params) {
  const auto context = audit::context_from_params(params);
  const auto started = std::chrono::steady_clock::now();
  auto outcome = tools::handle_tools_call(settings.tools, settings.gateway_configured, params);
  // Taken before the audit line is built and appended, so the figure covers the routing alone.
  const auto duration =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
  if (auto* error = std::get_if<JsonRpcError>(&outcome)) {
    // The event has to be built before the next line moves the error's text away.
    settings.audit.append(audit::blocked_call_event(context, *error, duration));
    return {std::move(id), std::nullopt, std::move(*error)};
  }
  json& result = std::get<json>(outcome);
  // A failure marked by "isError" is still a result here, not a JSON-RPC error; a result without
  // that member counts as a success.
  settings.audit.append(audit::tool_call_event(context, result.value("isError", false), duration));
  return {std::move(id), std::move(result), std::nullopt};
}

}  // namespace

std::string request_too_large_answer(std::string_view head) {
  return error_answer(protocol::readable_id(head).value_or(nullptr), {-32600, "Request too large", std::nullopt});
}

std::optional<std::string> handle_frame(const Settings& settings, std::string_view body) {
  auto read = protocol::read_request(body);
  if (auto* failure = std::get_if<protocol::ParseFailure>(&read)) {
    // Only this case and the batch case answer with id null without asking readable_id. The
    // details may quote bytes that are not UTF-8, which the JSON writer rejects, hence lossy_utf8.
    if (failure->syntax)
      return error_answer(nullptr, {-32700, "Parse error", json{{"details", lossy_utf8(failure->details)}}});
    if (failure->batch) return error_answer(nullptr, {-32600, "Batch requests are not supported", std::nullopt});
    // The request is refused, but its id is answered wherever it can be read, so that the client
    // matches the answer instead of waiting for one.
    return error_answer(protocol::readable_id(body).value_or(nullptr),
                        {-32600, "Invalid request", json{{"details", lossy_utf8(failure->details)}}});
  }
  auto& request = std::get<protocol::JsonRpcRequest>(read);
  // Notifications get no answer; an explicit null id is a request and is answered.
  if (!request.has_id_member || request.method == "notifications/initialized") return std::nullopt;
  json id = request.id ? *request.id : json(nullptr);
  // Checked after the notification return, so a ping with version "1.0" and no id gets silence,
  // while the same ping with id 7 gets -32600 under id 7.
  if (request.jsonrpc != "2.0") {
    return error_answer(std::move(id), {-32600, "Invalid request", json{{"details", "jsonrpc must be \"2.0\""}}});
  }
  if (request.method == "initialize")
    return protocol::serialize_response({std::move(id), initialize_result(), std::nullopt});
  if (request.method == "tools/list") {
    json tools = json::array();
    for (auto& spec : tools::all_advertised_tools()) tools.push_back(std::move(spec));
    return protocol::serialize_response({std::move(id), json{{"tools", std::move(tools)}}, std::nullopt});
  }
  if (request.method == "tools/call")
    return protocol::serialize_response(tools_call(settings, std::move(id), request.params));
  if (request.method == "ping") return protocol::serialize_response({std::move(id), json::object(), std::nullopt});
  return error_answer(std::move(id), {-32601, "Method not found", json{{"method", request.method}}});
}

}  // namespace ostrel::mcp_sidecar::server
