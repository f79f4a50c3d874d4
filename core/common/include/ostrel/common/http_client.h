// The one outgoing HTTP client of every program (libcurl). Each caller states its rules once in a
// `HttpPolicy` (schemes, redirects, certificate checks and pins, proxy, byte and time caps) and
// the exchange applies them the same way everywhere.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace ostrel::http {

// Whether the certificate of host:port must match a pin, and the check of its leaf: given the
// SHA-256 of the DER leaf (64 upper-case hex digits) after the chain validated, the refusal text
// or nothing to accept. The check runs inside the request's own handshake.
struct PinRule {
  std::function<bool(const std::string& host, std::uint16_t port)> applies;
  std::function<std::optional<std::string>(const std::string& host, std::uint16_t port, const std::string& sha256)> check;
};

struct HttpPolicy {
  std::string schemes = "http,https";  // the only schemes a request (or redirect) may use
  // Redirects are followed, up to this many, only while they stay on the request's scheme, host
  // and port: a header with a credential never reaches another host. A redirect that is not
  // followed is answered as it came, marked in `HttpResponse::redirect`.
  int max_redirects = 0;
  std::chrono::milliseconds connect_timeout{10000};
  std::chrono::milliseconds total_timeout{60000};
  std::size_t max_body_bytes = 8u << 20;  // a bigger reply fails (kTooLarge) and is freed
  std::string user_agent;                  // none sent when empty
  // TLS and proxy: by default libcurl's CA store, no proxy at all.
  bool verify_peer = true;
  std::string ca_file;                     // replaces the CA store
  std::optional<std::string> proxy;        // a proxy URL
  bool system_proxy = false;               // the environment's proxy when no URL is given
  std::vector<std::string> connect_to;     // "host:port:addr:port" entries (tests)
  std::optional<PinRule> pins;
};

struct HttpRequest {
  std::string method = "GET";           // GET or POST
  std::string url;
  std::vector<std::string> headers;     // "Name: value" lines, sent as given
  std::string body;                     // sent with POST
};

enum class Redirect { kNone, kOtherOrigin, kTooMany };

struct HttpResponse {
  long status = 0;
  std::string reason;                          // reason phrase of the last status line; may be empty
  std::string content_type;
  std::map<std::string, std::string> headers;  // of the last response; names lower-cased, last repeat wins
  std::string body;
  Redirect redirect = Redirect::kNone;         // a 3xx answered because it was not followed
  std::string location;                        // its target
};

enum class FailureKind { kInvalidUrl, kTransport, kPin, kTooLarge };

struct HttpFailure {
  FailureKind kind = FailureKind::kTransport;
  std::string text;  // libcurl's words, the pin refusal, or "reply larger than N bytes"
  std::string url;   // of the exchange that failed (a redirect's target, after one was followed)
};

std::variant<HttpResponse, HttpFailure> send(const HttpRequest& request, const HttpPolicy& policy);

// scheme://host:port with the scheme's default port filled in and case folded, or nothing for a
// URL that does not parse.
std::optional<std::string> url_origin(const std::string& url);

}  // namespace ostrel::http
