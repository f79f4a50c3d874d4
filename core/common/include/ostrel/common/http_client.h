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
  std::function<std::optional<std::string>(const std::string& host, std::uint16_t port, const std::string& sha256)>
      check;
};

struct HttpPolicy {
  std::string schemes = "http,https";  // the only schemes a request (or redirect) may use
  std::string redirect_schemes;        // narrower schemes for redirects' targets; `schemes` when empty
  // Redirects are followed, up to this many, only while they stay on the request's scheme, host
  // and port: a header with a credential never reaches another host. A redirect that is not
  // followed is answered as it came, marked in `HttpResponse::redirect`.
  int max_redirects = 0;
  // Redirects to another origin are followed too, but carry none of the request's headers (nor
  // its body): what reaches the other host is the bare GET.
  bool follow_other_origins = false;
  // Past `max_redirects` the exchange fails (kTransport, libcurl's words) instead of answering
  // the last 3xx.
  bool too_many_redirects_fail = false;
  std::chrono::milliseconds connect_timeout{10000};
  std::chrono::milliseconds total_timeout{60000};
  std::size_t max_body_bytes = 8u << 20;  // a bigger reply fails (kTooLarge) and is freed
  std::string user_agent;                 // none sent when empty
  // TLS and proxy: by default libcurl's CA store, no proxy at all. With `verify_peer` off a pin
  // that applies is still checked, and still ends the handshake before the request is sent.
  bool verify_peer = true;
  std::string ca_file;                  // replaces libcurl's CA bundle
  bool default_ca = true;               // false: libcurl's CA bundle and folder are not used at all
  std::optional<std::string> proxy;     // a proxy URL, used for every host
  bool system_proxy = false;            // the environment's proxy when no URL is given
  std::vector<std::string> connect_to;  // "host:port:addr:port" entries (tests)
  std::optional<PinRule> pins;
  // A Unix socket to connect to instead of the URL's host (which still fills the Host header).
  std::string unix_socket;
  // Runs on every connection once it is established and before any byte of the request is sent,
  // with the peer's numeric address and port; a text refuses the connection (kRefused, that text).
  std::function<std::optional<std::string>(const std::string& ip, long port)> connection_check;
};

struct HttpRequest {
  std::string method = "GET";  // GET or POST
  std::string url;
  std::vector<std::string> headers;  // "Name: value" lines, sent as given (never to a proxy)
  std::string body;                  // sent with POST
  // Told of each piece of a reply's body as it arrives: the reply's status, its announced length
  // when there is one, and the piece's size. A followed redirect's own body is told too.
  std::function<void(long status, std::optional<std::uint64_t> length, std::size_t piece)> on_body = {};
};

enum class Redirect { kNone, kOtherOrigin, kTooMany };

struct HttpResponse {
  long status = 0;
  std::string reason;  // reason phrase of the last status line; may be empty
  std::string content_type;
  std::map<std::string, std::string> headers;  // of the last response; names lower-cased, last repeat wins
  std::string body;
  Redirect redirect = Redirect::kNone;  // a 3xx answered because it was not followed
  std::string location;                 // its target
};

// kBody: the status line arrived, then the body could not be read whole (cut short, the
// connection lost, a bad content encoding). kRefused: the policy's connection check refused.
enum class FailureKind { kInvalidUrl, kTransport, kPin, kTooLarge, kBody, kRefused };

struct HttpFailure {
  FailureKind kind = FailureKind::kTransport;
  std::string text;  // libcurl's words (a URL that does not parse too), the pin refusal, or "reply larger than N bytes"
  std::string url;   // of the exchange that failed (a redirect's target, after one was followed)
  long status = 0;   // kBody: the status that had arrived
};

std::variant<HttpResponse, HttpFailure> send(const HttpRequest& request, const HttpPolicy& policy);

// scheme://host:port with the scheme's default port filled in and case folded, or nothing for a
// URL that does not parse.
std::optional<std::string> url_origin(const std::string& url);

// An absolute URL in parts, as the client reads it.
struct UrlParts {
  std::string scheme;    // lower-cased
  std::string host;      // as written (an IPv6 address in brackets)
  std::string port;      // as written; empty when the URL names none
  long port_number = 0;  // the named port, else the scheme's default (0 when it has none)
  std::string path;      // "/" at least
};

// The URL's parts, or why it does not parse in libcurl's words ("Bad scheme", ...). Only schemes
// the client knows parse unless `any_scheme`.
std::variant<UrlParts, std::string> parse_url(const std::string& url, bool any_scheme = false);

// The header line of HTTP basic authorisation: "Authorization: Basic <base64 of user:password>".
std::string basic_authorization(const std::string& user, const std::string& password);

// The standard reason phrase of a status code ("Too Many Requests"), for a reply whose status line
// carried none (HTTP/2) and for texts that name a status; empty when the code is not one we name.
std::string_view reason_phrase(long status);

}  // namespace ostrel::http
