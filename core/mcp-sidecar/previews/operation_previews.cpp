/*
 * Turns one write tool call into a JSON proposal, posts it under a fresh id and polls that id
 * until a final status or the deadline. The tool name's last segment picks both the body's members
 * and the POST path, while the id links the body, the status path and the result. An empty
 * optional means there is no status to report; otherwise the caller gets a tool result that is an
 * error unless the status is "completed".
 */
#include "previews/operation_previews.h"

#include <openssl/rand.h>

#include <cstdio>
#include <memory>
#include <thread>

#include "ostrel/common/http_client.h"
#include "ostrel/common/json_reader.h"
#include "protocol/records.h"

namespace ostrel::mcp_sidecar::previews {

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr char kTier[] = "ostrel-write-handshake";

// Takes the text after the last dot, so "x.merge" gives "merge". A name without a dot comes back
// whole, because npos + 1 wraps to 0. The result is a view into the argument and must not outlive
// it.
std::string_view segment_of(std::string_view tool) { return tool.substr(tool.rfind('.') + 1); }

// A missing key, a value of another type and arguments that are not an object all give the
// fallback. An empty string that is present is kept as it is.
std::string text_arg(const json& args, const char* key, const char* fallback) {
  if (args.is_object()) {
    if (auto it = args.find(key); it != args.end() && it->is_string()) return it->get<std::string>();
  }
  return fallback;
}

// Only a real JSON boolean counts: the string "true" or the number 1 reads as false.
bool bool_arg(const json& args, const char* key) {
  if (args.is_object()) {
    if (auto it = args.find(key); it != args.end() && it->is_boolean()) return it->get<bool>();
  }
  return false;
}

struct HttpAnswer {
  bool ok = false;  // a complete answer arrived
  long status = 0;
  std::string body;
};

// One request to the bridge: never through a proxy, plain HTTP only, no redirect, bounded in time
// and size.
HttpAnswer http_call(const BridgeEndpoint& endpoint, const std::string& path, const std::string* post_body,
                     const std::string& token, std::chrono::milliseconds timeout) {
  HttpAnswer answer;
  http::HttpRequest request{
      post_body ? "POST" : "GET", endpoint.url(path), {"X-Ostrel-Token: " + token}, post_body ? *post_body : ""};
  if (post_body) request.headers.push_back("Content-Type: application/json");
  http::HttpPolicy policy;
  endpoint.apply(policy);
  // The time left may already be zero or negative, so the limit is raised to at least 1 ms.
  policy.total_timeout = std::max(std::chrono::milliseconds(1), timeout);
  policy.connect_timeout = policy.total_timeout;
  auto outcome = http::send(request, policy);
  auto* response = std::get_if<http::HttpResponse>(&outcome);
  // Without a response, ok stays false and success_status fails whatever the status field holds.
  if (!response) return answer;
  answer.ok = true;
  answer.status = response->status;
  answer.body = std::move(response->body);
  return answer;
}

bool success_status(const HttpAnswer& a) { return a.ok && a.status >= 200 && a.status <= 299; }

json base_payload(std::string_view tool, const std::string& preview_id, const std::string& status) {
  return {{"previewId", preview_id}, {"readOnly", false}, {"source", "ostrel-app"},
          {"status", status},        {"tier", kTier},     {"tool", tool}};
}

}  // namespace

std::string new_preview_id() {
  unsigned char b[16];
  // RAND_bytes reports success as exactly 1. Anything else throws, so an id is never built from
  // unfilled bytes.
  if (RAND_bytes(b, sizeof b) != 1) throw std::runtime_error("no random bytes for a preview id");
  // Sets the version and variant bits of a version 4 UUID: a sixth byte of 0xAB becomes 0x4B, and
  // an eighth byte of 0xFF becomes 0xBF.
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
  // 32 hex digits, 4 hyphens and the terminating zero make 37.
  char out[37];
  std::snprintf(out, sizeof out, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1],
                b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  return out;
}

std::string requested_at_now() {
  using namespace std::chrono;
  // Cut to whole milliseconds first, so that the remainder after the day is taken off splits
  // exactly into hours, minutes, seconds and the three-digit fraction.
  const auto now = time_point_cast<milliseconds>(system_clock::now());
  const auto day = floor<days>(now);
  const year_month_day ymd{day};
  const hh_mm_ss<milliseconds> tod{now - day};
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<int>(tod.hours().count()), static_cast<int>(tod.minutes().count()),
                static_cast<int>(tod.seconds().count()), static_cast<int>(tod.subseconds().count()));
  return buf;
}

// Missing or mistyped text arguments are not refused here; they travel as empty strings or as the
// defaults "merge", "HEAD" and "mixed".
json preview_body(tools::ToolKind kind, const json& args, const std::string& preview_id,
                  const std::string& requested_at) {
  const std::string_view segment = segment_of(tools::tool_name(kind));
  json body = {{"previewId", preview_id},
               {"agentId", "external-mcp-sidecar"},
               {"repoPath", text_arg(args, "repoPath", "")},
               {"reason", text_arg(args, "reason", "")},
               {"requestedAt", requested_at}};
  // A merge body carries no operationType; every other segment names itself there.
  if (segment != "merge") body["operationType"] = segment;
  if (segment == "merge") {
    body["sourceRef"] = text_arg(args, "sourceRef", "");
    body["targetRef"] = text_arg(args, "targetRef", "");
    body["strategy"] = text_arg(args, "strategy", "merge");
  } else if (segment == "rebase") {
    body["currentRef"] = text_arg(args, "currentRef", "HEAD");
    body["ontoRef"] = text_arg(args, "ontoRef", "");
    body["interactive"] = bool_arg(args, "interactive");
  } else if (segment == "discard") {
    json paths = json::array();
    if (args.is_object()) {
      if (auto it = args.find("paths"); it != args.end() && it->is_array()) {
        for (const auto& p : *it) {
          // Entries that are not strings are dropped, so ["a", 5, "b"] is sent as ["a", "b"].
          if (p.is_string()) paths.push_back(p);
        }
      }
    }
    body["paths"] = std::move(paths);
  } else if (segment == "reset") {
    body["targetRef"] = text_arg(args, "targetRef", "");
    body["mode"] = text_arg(args, "mode", "mixed");
  } else if (segment == "patch") {
    body["patchContent"] = text_arg(args, "patchContent", "");
    body["applyToIndex"] = bool_arg(args, "applyToIndex");
  } else {
    // Every segment not named above lands here. The steps are passed on exactly as given, without
    // a type check; an absent member becomes an empty array.
    json steps = json::array();
    if (args.is_object()) {
      if (auto it = args.find("steps"); it != args.end()) steps = *it;
    }
    body["steps"] = std::move(steps);
  }
  return body;
}

json operation_preview_success_result(std::string_view tool, const std::string& preview_id, const json& answer) {
  json payload = base_payload(tool, preview_id, "completed");
  payload["data"] = answer;
  return protocol::text_tool_result(payload, false);
}

json operation_preview_terminal_error_result(std::string_view tool, std::string_view segment,
                                             const std::string& preview_id, const std::string& status,
                                             const json& answer) {
  const std::string what(segment);
  std::string message;
  if (status == "failed") message = "Ostrel reported that the " + what + " preview failed.";
  if (status == "expired") message = "The " + what + " preview expired before the user approved it.";
  if (status == "rejected") message = "User rejected the " + what + " preview inside Ostrel.";
  if (status == "approved") message = "Ostrel approved the " + what + " but execution did not reach a completed state.";
  json payload = base_payload(tool, preview_id, status);
  payload["error"] = {{"code", 10004},
                      {"message", message},
                      {"data", {{"previewId", preview_id}, {"status", status}, {"statusBody", answer}}}};
  return protocol::text_tool_result(payload, true);
}

// The message depends on whether the user has already approved, since one case waits for a
// decision and the other for the outcome. It is marked as an error even though the proposal is
// still open.
json operation_preview_still_open_result(std::string_view tool, std::string_view segment, const std::string& preview_id,
                                         const std::string& status, const json& answer) {
  const std::string what(segment);
  const std::string message =
      status == "approved"
          ? "The user approved the " + what + " preview " + preview_id +
                " and Ostrel is still carrying it out. Do not propose it again; ask the user for the outcome."
          : "The " + what + " preview " + preview_id +
                " is still with the user in Ostrel, waiting for a decision. Do not propose it again; ask the user to decide on it.";
  json payload = base_payload(tool, preview_id, status);
  payload["error"] = {{"code", 10004},
                      {"message", message},
                      {"data", {{"previewId", preview_id}, {"status", status}, {"statusBody", answer}}}};
  return protocol::text_tool_result(payload, true);
}

// Blocks the calling thread for up to about timing.total, because each request and each pause is
// fitted into what is left of it.
std::optional<json> dispatch_operation_preview(tools::ToolKind kind, const BridgeEndpoint& endpoint,
                                               const json& arguments, const std::string& token,
                                               const PreviewTiming& timing) {
  const std::string_view tool = tools::tool_name(kind);
  const std::string_view segment = segment_of(tool);
  // The id is made on this side, so the status path is known without reading the body of the
  // POST's answer.
  const std::string preview_id = new_preview_id();
  const std::string body = preview_body(kind, arguments, preview_id, requested_at_now()).dump();

  // Measured on the steady clock, so a change of the system time cannot stretch or shorten the
  // wait.
  const auto deadline = Clock::now() + timing.total;
  auto time_left = [&] { return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()); };
  const HttpAnswer posted = http_call(endpoint, "/v1/mcp/operation/preview/" + std::string(segment), &body, token,
                                      std::min(timing.request_timeout, time_left()));
  if (!success_status(posted)) return std::nullopt;

  const std::string status_path = "/v1/mcp/operation/status/" + preview_id;
  std::optional<std::string> last_status;
  json last_answer;
  // The first poll follows the POST at once, and pauses come only between polls. A failed poll or
  // unreadable JSON changes nothing: the last status stays and the loop goes on.
  while (true) {
    const HttpAnswer polled =
        http_call(endpoint, status_path, nullptr, token,
                  std::min(timing.request_timeout, std::max(time_left(), std::chrono::milliseconds(1))));
    if (success_status(polled)) {
      if (auto read = ostrel::json::parse_limited(polled.body)) {
        json answer = std::move(*read);
        // An answer without a string status counts as pending, so it keeps the wait going instead
        // of ending it.
        std::string status = "pending";
        if (answer.is_object()) {
          if (auto it = answer.find("status"); it != answer.end() && it->is_string()) status = it->get<std::string>();
        }
        if (status == "completed") return operation_preview_success_result(tool, preview_id, answer);
        if (status == "failed" || status == "expired" || status == "rejected") {
          return operation_preview_terminal_error_result(tool, segment, preview_id, status, answer);
        }
        // Any status word not handled above is folded into "pending", which leaves the still-open
        // result just two cases to word.
        last_status = status == "approved" ? "approved" : "pending";
        last_answer = std::move(answer);
      }
    }
    // Stops when a full pause would use up the remaining time. With the defaults, 900 ms left ends
    // the wait, while 1500 ms left allows one more pause and a poll limited to roughly 500 ms.
    if (time_left() <= timing.pause) break;
    std::this_thread::sleep_for(timing.pause);
  }
  // Empty only if no poll ever brought a 2xx answer with readable JSON; a single one is enough for
  // a still-open result.
  if (!last_status) return std::nullopt;
  return operation_preview_still_open_result(tool, segment, preview_id, *last_status, last_answer);
}

}  // namespace ostrel::mcp_sidecar::previews
