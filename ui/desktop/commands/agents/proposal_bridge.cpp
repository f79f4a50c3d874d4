/*
 * Carries the proposal commands to the gateway's bridge, one HTTP exchange per command, with
 * nothing kept between calls. A handler reads its arguments, builds a path and body, and goes
 * through bridge_request, which resolves the endpoint, adds the token and sets the limits. An
 * error from bridge_request means no HTTP reply was obtained; a reply of any status comes back as
 * a BridgeReply, so pending and post_decision test for 2xx themselves. After that, pending unwraps
 * the JSON it received, while the other three commands drop the reply body and answer null.
 */
#include "commands/agents/proposal_bridge.h"

#include <cctype>
#include <chrono>
#include <cstdlib>

#include "commands/answer.h"
#include "commands/http_status.h"
#include "ostrel/common/bridge_address.h"
#include "ostrel/common/encoding.h"
#include "ostrel/common/http_client.h"
#include "ostrel/common/json_reader.h"
#include "ostrel/common/listen_address.h"
#include "ostrel/common/rpc/token.h"
#include "ostrel/common/text.h"

namespace ostrel::desktop::commands::agents {

namespace {

// A bridge that accepts the connection but never answers must not hold a command forever.
constexpr int kConnectTimeoutSeconds = 5;
// Given to the policy as total_timeout, so despite the name it limits the whole exchange and not a
// single read.
constexpr int kReadTimeoutSeconds = 30;

struct BridgeReply {
  int status = 0;
  std::string body;
};

// One request to the bridge: on the run directory's private socket, or on a configured loopback
// address whose every new connection is checked to reach a listener of this user before the token
// is sent. The error is the transport's text.
Result<BridgeReply> bridge_request(const std::string& method, const std::string& path, const std::string& body) {
  // Address first, token second: an address that cannot be resolved ends the call before
  // service_token is asked.
  auto endpoint = resolve_bridge_endpoint(mcp_handshake_base_url());
  if (!endpoint) return std::move(endpoint).error();
  auto token = service_token();
  if (!token) return std::move(token).error();
  http::HttpRequest request{method, endpoint->url(path), {"X-Ostrel-Token: " + *token}, body};
  if (method == "POST") request.headers.push_back("Content-Type: application/json");
  http::HttpPolicy policy;
  endpoint->apply(policy);
  // Set after apply, so these limits stand whatever the endpoint wrote into the policy.
  policy.connect_timeout = std::chrono::seconds(kConnectTimeoutSeconds);
  policy.total_timeout = std::chrono::seconds(kReadTimeoutSeconds);
  policy.max_body_bytes = 64u << 20;  // a pending list of large patches
  auto outcome = http::send(request, policy);
  if (auto* failure = std::get_if<http::HttpFailure>(&outcome)) {
    // A kRefused failure becomes kPermissionDenied; every other kind is reported as kUnavailable.
    const ErrorCode code =
        failure->kind == http::FailureKind::kRefused ? ErrorCode::kPermissionDenied : ErrorCode::kUnavailable;
    return Error{code, failure->text};
  }
  auto& response = std::get<http::HttpResponse>(outcome);
  return BridgeReply{static_cast<int>(response.status), std::move(response.body)};
}

// The encoded id becomes the path's last segment, so an id "a/b" goes out as "a%2Fb" and cannot
// add a segment of its own. Any 2xx reply counts as done, even one with an empty body.
void post_decision(CommandRequest& req, const std::string& route, const std::string& id, const Json& body) {
  auto r = bridge_request("POST", route + encode_path_segment(id), body.dump());
  if (!r) return req.responder.fail(failure_of(r.error(), req.name + " request failed: "));
  if (r->status < 200 || r->status > 299)
    return req.responder.fail(
        failure_of(http_status_code(r->status), req.name + " returned HTTP " + status_with_reason(r->status)));
  req.responder.ok(nullptr);
}

}  // namespace

void pending(AppState&, CommandRequest req) {
  auto r = bridge_request("GET", "/v1/internal/mcp/pending", "");
  if (!r) return req.responder.fail(failure_of(r.error(), req.name + " request failed: "));
  if (r->status < 200 || r->status > 299)
    return req.responder.fail(
        failure_of(http_status_code(r->status), req.name + " returned HTTP " + status_with_reason(r->status)));
  // The bridge's reply is read within the reader's bounds; a repeated key keeps its last value.
  auto value = json::parse_limited_ordered(r->body);
  if (!value)
    return req.responder.fail(failure_of(ErrorCode::kInternal, req.name + " invalid JSON: " + value.error().message));
  req.responder.ok(unwrap_mcp_pending_response(std::move(*value)));
}

void approve(AppState&, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(id, args.text("previewId"), req);
  post_decision(req, "/v1/internal/mcp/approve/", *id, Json::object());
}

void reject(AppState&, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(id, args.text("previewId"), req);
  OSTREL_READ_ARG(reason, args.optional_text("reason"), req);
  post_decision(req, "/v1/internal/mcp/reject/", *id, Json{{"reason", reason->value_or("")}});
}

void complete(AppState&, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(id, args.text("previewId"), req);
  OSTREL_READ_ARG(result, args.required("result"), req);
  post_decision(req, "/v1/internal/mcp/complete/", *id, completion_body(**result));
}

std::optional<std::string> mcp_handshake_base_url() {
  const char* raw = std::getenv("OSTREL_MCP_HANDSHAKE_ADDR");
  if (!raw || is_blank(raw)) return std::nullopt;
  std::string value = raw;
  while (!value.empty() && value.back() == '/') value.pop_back();
  if (value.rfind("http://", 0) == 0 || value.rfind("https://", 0) == 0) return value;
  return "http://" + value;
}

Json unwrap_mcp_pending_response(Json value) {
  if (value.is_object()) {
    // The member is handed on whatever its type; only a missing key, or a value that is neither
    // object nor array, turns into an empty list.
    auto it = value.find("pending");
    return it == value.end() ? Json::array() : std::move(*it);
  }
  if (value.is_array()) return value;
  return Json::array();
}

std::string encode_path_segment(std::string_view id) { return percent_encode_segment(id, SegmentDots::encoded); }

std::string status_with_reason(int status) {
  const std::string_view phrase = ostrel::http::reason_phrase(status);
  return phrase.empty() ? std::to_string(status) : std::to_string(status) + " " + std::string(phrase);
}

// Only the exact status "completed" is a success; a missing or non-text status, or a result that
// is no object, counts as failed. {"status":"completed","message":"ok"} gives
// {"success":true,"result":{"message":"ok"}}, while the same message under status "failed" is
// filed as "error". A restore point is passed on in both cases.
Json completion_body(const Json& result) {
  std::string status = "failed";
  Json details = Json::object();
  if (result.is_object()) {
    auto s = result.find("status");
    if (s != result.end() && s->is_string()) status = s->get<std::string>();
  }
  bool success = status == "completed";
  if (result.is_object()) {
    auto m = result.find("message");
    if (m != result.end() && m->is_string()) details[success ? "message" : "error"] = *m;
    auto rp = result.find("restorePoint");
    if (rp != result.end() && !rp->is_null()) details["restorePoint"] = *rp;
  }
  Json body = Json::object();
  body["success"] = success;
  body["result"] = std::move(details);
  return body;
}

}  // namespace ostrel::desktop::commands::agents
