/*
 * Serves the proposal store over HTTP, on a loopback TCP port or on a private Unix socket. Both
 * start functions build the bridge, install the routes, bind, record the address or socket path,
 * and only then begin serving, because the handler reads that record for its Host check. One
 * handler takes a request through the token, Host, path, method, content type and id checks in
 * that order, then calls the store and turns its outcome into JSON.
 */
#include "proposals/bridge_server.h"

#include <httplib.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "ostrel/common/encoding.h"
#include "ostrel/common/http_serving.h"
#include "ostrel/common/rpc/servers.h"
#include "ostrel/common/rpc/token.h"
#include "ostrel/base/utf8.h"
#include "proposals/request_bodies.h"
#include "startup/loggers.h"

namespace ostrel::gateway::proposals {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

constexpr char kJson[] = "application/json";
constexpr char kText[] = "text/plain; charset=utf-8";
constexpr char kPreviewPrefix[] = "/v1/mcp/operation/preview/";
constexpr char kStatusPrefix[] = "/v1/mcp/operation/status/";
constexpr char kInternalPrefix[] = "/v1/internal/mcp/";

void answer_json(httplib::Response& res, int status, const std::string& body) {
  res.status = status;
  res.set_content(body, kJson);
}

void answer_error(httplib::Response& res, int status, const std::string& text) {
  // Built through the JSON library so that quotes and control characters in the text are escaped.
  answer_json(res, status, json{{"error", text}}.dump());
}

void answer_text(httplib::Response& res, int status, const std::string& text) {
  res.status = status;
  res.set_content(text, kText);
}

// Which route a path names, with its preview id segment (still encoded).
struct Route {
  enum class Kind { Preview, Status, Pending, Approve, Reject, Complete } kind;
  std::string method;
  std::string argument;  // the preview kind, or the encoded preview id
};

// Matches the path as sent, still percent-encoded. What follows a prefix must be one non-empty
// segment: "status/a%2Fb" is a single id, while "status/a/b" and "status/" give nullopt, which the
// handler answers with 404.
std::optional<Route> match_route(std::string_view path) {
  auto segment_after = [&](std::string_view prefix) -> std::optional<std::string> {
    if (!path.starts_with(prefix)) return std::nullopt;
    std::string_view rest = path.substr(prefix.size());
    if (rest.empty() || rest.find('/') != std::string_view::npos) return std::nullopt;
    return std::string(rest);
  };
  if (auto kind = segment_after(kPreviewPrefix)) {
    for (const char* known : {"merge", "rebase", "discard", "reset", "patch", "plan"}) {
      if (*kind == known) return Route{Route::Kind::Preview, "POST", *kind};
    }
    // An unknown preview kind ends here as a 404, before its body is parsed.
    return std::nullopt;
  }
  if (auto id = segment_after(kStatusPrefix)) return Route{Route::Kind::Status, "GET", *id};
  if (path == std::string(kInternalPrefix) + "pending") return Route{Route::Kind::Pending, "GET", ""};
  const std::pair<const char*, Route::Kind> decisions[] = {
      {"approve/", Route::Kind::Approve}, {"reject/", Route::Kind::Reject}, {"complete/", Route::Kind::Complete}};
  for (const auto& [name, kind] : decisions) {
    if (auto id = segment_after(std::string(kInternalPrefix) + name)) return Route{kind, "POST", *id};
  }
  return std::nullopt;
}

// `form` chooses the JSON shape of a success. On a store error both it and `ok_status` are
// ignored, and the status and text come from the error.
void answer_store(httplib::Response& res, const StoreResult<AgentOperationProposal>& outcome, int ok_status,
                  ordered_json (*form)(const AgentOperationProposal&)) {
  if (auto* error = std::get_if<StoreError>(&outcome)) {
    answer_error(res, error_status(*error), error_text(*error));
    return;
  }
  answer_json(res, ok_status, form(std::get<AgentOperationProposal>(outcome)).dump());
}

}  // namespace

ProposalBridge::ProposalBridge(HandshakeStore store, std::string token)
    : store_(std::move(store)), token_(std::move(token)), server_(std::make_unique<httplib::Server>()) {}

ProposalBridge::~ProposalBridge() {
  // Set before serving ends, so the callback in serve does not log a wanted shutdown as an error.
  stopping_ = true;
  // Ended here, while the store, token and server that the handler uses are still alive.
  serving_.reset();
}

void ProposalBridge::install_routes() {
  httplib::Server& server = *server_;
  ProposalBridge* self = this;
  server.set_payload_max_length(kMaxBodyBytes);
  // httplib runs this for every answer of 400 or above, the handler's own included, so a body
  // already set is left alone.
  server.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
    // Only the body-reading failures of the HTTP layer get a text; 404 and 405 stay bare.
    if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
    if (res.status == 413) {
      answer_text(res, 413, "Failed to buffer the request body: length limit exceeded");
      return httplib::Server::HandlerResponse::Handled;
    }
    if (res.status == 400) {
      answer_text(res, 400, "Failed to buffer the request body: the body could not be read");
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  }));

  auto handle = [self](const httplib::Request& req, httplib::Response& res) {
    const std::string& port = std::to_string(self->address_.port);
    // A missing header reads as an empty string, so an empty configured token must refuse every
    // request rather than be compared with it.
    if (self->token_.empty() || !equal_secret(req.get_header_value("X-Ostrel-Token"), self->token_)) {
      answer_error(res, 401, "missing or invalid service token");
      return;
    }
    const std::string host = req.get_header_value("Host");
    // An empty `socket_` means TCP, where the port belongs to the name: on port 7070,
    // "localhost:7070" passes and plain "localhost" does not. On a Unix socket there is no port,
    // and only "localhost" passes.
    const bool named =
        self->socket_.empty() ? host == self->address_.text() || host == "localhost:" + port : host == "localhost";
    if (!named) {
      answer_error(res, 403, "Host must name the bridge's loopback address");
      return;
    }
    const std::string_view target = req.target;
    // Without a '?', find returns npos and substr keeps the whole target.
    const std::string_view path = target.substr(0, target.find('?'));
    auto route = match_route(path);
    if (!route) {
      res.status = 404;
      return;
    }
    if (req.method != route->method) {
      res.status = 405;
      return;
    }
    if (req.method == "POST" && !is_json_content_type(req.get_header_value("Content-Type"))) {
      answer_text(res, 415, "Expected request with `Content-Type: application/json`");
      return;
    }
    std::string id;
    // A preview's argument is one of the fixed kind names and the pending list has none, so only
    // the other routes carry an id.
    if (route->kind != Route::Kind::Preview && route->kind != Route::Kind::Pending) {
      // Decoded only after the route is matched, so an encoded slash stays part of the id.
      // Decoding can yield any byte: "%FF" becomes a lone 0xFF, which is refused with 400.
      id = percent_decode(route->argument);
      if (!is_valid_utf8(id)) {
        answer_text(res, 400, "Invalid URL: the preview id is not UTF-8 text");
        return;
      }
    }
    HandshakeStore& store = self->store_;
    switch (route->kind) {
      case Route::Kind::Preview: {
        auto read = read_preview(route->argument, req.body);
        if (auto* refusal = std::get_if<BodyRefusal>(&read)) {
          answer_text(res, refusal->status, refusal->text);
          return;
        }
        auto& request = std::get<PreviewRequest>(read);
        if (auto* plan = std::get_if<PlanOperation>(&request.operation)) {
          // Checked before the insert, so a refused plan never becomes a pending proposal: 0 or 11
          // steps answer 422, while 1 and 10 go on to the store.
          if (plan->steps.empty() || plan->steps.size() > 10) {
            // The ordered form keeps the keys as inserted, where plain json would sort them.
            ordered_json body = ordered_json::object();
            body["error"] = "invalid_plan";
            body["message"] =
                "A plan must contain between 1 and 10 steps; got " + std::to_string(plan->steps.size()) + ".";
            answer_json(res, 422, body.dump());
            return;
          }
        }
        // Moves out of `read`, so neither `request` nor `plan` may be used for its contents
        // afterwards. The answer is 202 because the proposal is only stored here; a decision comes
        // through the approve or reject route.
        answer_store(res, store.insert_pending_typed(std::move(request.header), std::move(request.operation)), 202,
                     accepted_json);
        return;
      }
      case Route::Kind::Status: answer_store(res, store.status(id), 200, status_json); return;
      case Route::Kind::Pending: {
        // Created as an array up front, so an empty list is sent as [] and not as null.
        json pending = json::array();
        for (const auto& proposal : store.list_pending()) pending.push_back(proposal_json_sorted(proposal));
        answer_json(res, 200, json{{"pending", std::move(pending)}}.dump());
        return;
      }
      case Route::Kind::Approve:
        answer_store(res, store.approve(id, read_approve_overrides(req.body)), 200, proposal_json);
        return;
      case Route::Kind::Reject:
        answer_store(res, store.reject(id, read_reject_reason(req.body)), 200, proposal_json);
        return;
      case Route::Kind::Complete: {
        auto request = read_complete(req.body);
        answer_store(res, store.complete(id, request.success, std::move(request.result)), 200, proposal_json);
        return;
      }
    }
  };
  // All these methods share one handler, so the token and Host checks come before any 404 or 405:
  // a PUT without the token gets 401 whatever its path.
  server.Get(".*", handle);
  server.Post(".*", handle);
  server.Put(".*", handle);
  server.Patch(".*", handle);
  server.Delete(".*", handle);
  server.Options(".*", handle);
}

void ProposalBridge::serve() {
  auto log = startup::logger(startup::kLogBridge);
  // The callback captures this bridge, so serving must end before the bridge goes away; the
  // destructor sees to that. `stopping_` tells a shutdown from a listener that failed by itself.
  serving_ = std::make_unique<HttpServing>(*server_, [this, log](bool served) {
    if (!served && !stopping_) {
      log->warn("MCP handshake server exited with error error={}", "the listener stopped accepting connections");
    }
  });
}

Result<std::unique_ptr<ProposalBridge>> ProposalBridge::start(HandshakeStore store, ListenAddress requested,
                                                              std::string token) {
  auto log = startup::logger(startup::kLogBridge);
  if (!requested.is_loopback()) {
    log->warn("Refusing non-loopback bind for MCP handshake; forcing 127.0.0.1 requested={}", requested.text());
    requested.host = "127.0.0.1";
    requested.v6 = false;
  }
  std::unique_ptr<ProposalBridge> bridge(new ProposalBridge(std::move(store), std::move(token)));
  bridge->install_routes();
  httplib::Server& server = *bridge->server_;
  // No SO_REUSEPORT: another process must not be able to share the bridge's port.
  server.set_socket_options([](socket_t sock) {
    // This callback replaces httplib's default socket options. SO_REUSEADDR lets a restarted
    // gateway bind a fixed port while old connections are still in TIME_WAIT.
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  ListenAddress bound = requested;
  bool ok = false;
  // Cleared so that a value left by an earlier call is not reported as the cause of a failed bind.
  errno = 0;
  // Port 0 lets the system pick. The chosen port is kept in `bound`, because the Host check and
  // the log need the real number, not 0.
  if (requested.port == 0) {
    const int port = server.bind_to_any_port(requested.host);
    ok = port > 0;
    if (ok) bound.port = static_cast<std::uint16_t>(port);
  } else {
    ok = server.bind_to_port(requested.host, requested.port);
  }
  if (!ok) {
    const std::string cause = errno != 0 ? std::strerror(errno) : "the address could not be bound";
    return failed_precondition("binding MCP handshake server to " + requested.text() + ": " + cause);
  }
  bridge->address_ = bound;
  bridge->serve();
  log->info("MCP handshake HTTP server listening (loopback only) addr={}", bound.text());
  return bridge;
}

Result<std::unique_ptr<ProposalBridge>> ProposalBridge::start_on_socket(HandshakeStore store,
                                                                        const std::filesystem::path& socket,
                                                                        std::string token) {
  auto log = startup::logger(startup::kLogBridge);
  std::unique_ptr<ProposalBridge> bridge(new ProposalBridge(std::move(store), std::move(token)));
  // Must come before install_routes, which registers the handler on the server held at that
  // moment; routes set on the replaced server would be lost with it.
  bridge->server_ = std::make_unique<SocketHttpServer>();
  bridge->install_routes();
  auto bound = bind_private_socket(socket);
  if (!bound)
    return failed_precondition("binding MCP handshake server to " + socket.string() + ": " + bound.error().message);
  // The cast is valid because `server_` was replaced with a SocketHttpServer above.
  static_cast<SocketHttpServer&>(*bridge->server_).serve_on(bound->release());
  bridge->socket_ = socket;
  bridge->serve();
  log->info("MCP handshake HTTP server listening (private socket) addr={}", socket.string());
  return bridge;
}

}  // namespace ostrel::gateway::proposals
