#include "commands/agents/proposal_bridge.h"

#include <httplib.h>

#include <unistd.h>

#include <cctype>
#include <cstdlib>

#include "commands/answer.h"
#include "ostrel/common/bridge_address.h"
#include "ostrel/common/encoding.h"
#include "ostrel/common/http_client.h"
#include "ostrel/common/listen_address.h"
#include "ostrel/common/rpc/token.h"
#include "ostrel/common/text.h"

namespace ostrel::desktop::commands::agents {

namespace {

// A bridge that accepts the connection but never answers must not hold a command forever.
constexpr int kConnectTimeoutSeconds = 5;
constexpr int kReadTimeoutSeconds = 30;

struct BridgeReply {
  int status = 0;
  std::string body;
};

// The configured address, else the one the gateway recorded. The token goes only to a listener of
// this user: a loopback port held by another account is refused before anything is sent.
Result<ListenAddress> bridge_address() {
  auto base = mcp_handshake_base_url();
  if (!base) return recorded_bridge_address();
  // The bridge listens on a numeric loopback address; the shared parser is the one rule for it.
  auto address = parse_listen_address(*base);
  if (!address) return Error{ErrorCode::kInvalidArgument, address.error().message};
  if (auto owner = loopback_listener_owner(*address); owner && *owner != ::geteuid())
    return Error{ErrorCode::kPermissionDenied, "the proposal bridge address is held by another user"};
  return address;
}

// One request to the bridge on a client of its own. The error is the transport's text.
Result<BridgeReply> bridge_request(const std::string& method, const std::string& path, const std::string& body) {
  auto address = bridge_address();
  if (!address) return std::move(address).error();
  auto token_read = service_token();
  if (!token_read) return std::move(token_read).error();
  const std::string token = *token_read;
  httplib::Client client(address->host, address->port);
  client.set_connection_timeout(kConnectTimeoutSeconds, 0);
  client.set_read_timeout(kReadTimeoutSeconds, 0);
  client.set_write_timeout(kReadTimeoutSeconds, 0);
  httplib::Headers headers = {{"X-Ostrel-Token", token}, {"Host", address->text()}};
  httplib::Result res = method == "GET" ? client.Get(path.c_str(), headers)
                                        : client.Post(path.c_str(), headers, body, "application/json");
  if (!res) return Error{ErrorCode::kUnavailable, httplib::to_string(res.error())};
  return BridgeReply{res->status, res->body};
}

void post_decision(CommandRequest& req, const std::string& route, const std::string& id, const Json& body) {
  auto r = bridge_request("POST", route + encode_path_segment(id), body.dump());
  if (!r) return req.responder.fail(req.name + " request failed: " + r.error().message);
  if (r->status < 200 || r->status > 299)
    return req.responder.fail(req.name + " returned HTTP " + status_with_reason(r->status));
  req.responder.ok(nullptr);
}

}  // namespace

void pending(AppState&, CommandRequest req) {
  auto r = bridge_request("GET", "/v1/internal/mcp/pending", "");
  if (!r) return req.responder.fail(req.name + " request failed: " + r.error().message);
  if (r->status < 200 || r->status > 299)
    return req.responder.fail(req.name + " returned HTTP " + status_with_reason(r->status));
  Json value;
  try {
    value = Json::parse(r->body);
  } catch (const std::exception& e) { return req.responder.fail(req.name + " invalid JSON: " + e.what()); }
  req.responder.ok(unwrap_mcp_pending_response(std::move(value)));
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
