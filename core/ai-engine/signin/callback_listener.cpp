#include "signin/callback_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "ostrel/common/text.h"
#include "ostrel/common/unique_fd.h"
#include "signin/pkce.h"

namespace ostrel::ai_engine::signin {
namespace {

constexpr char kFailedTitle[] = "OpenAI sign-in failed";

// Error text taken from the callback's query reaches the page through here, so markup in it is
// shown as text and not interpreted.
std::string escape_html(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#x27;"; break;
      default: out += c;
    }
  }
  return out;
}

// Content-Length counts the bytes of the page after escaping, so the page is built before the
// headers.
Result<> write_page(int fd, const char* status_line, std::string_view title, std::string_view body) {
  std::string page = loopback_html_page(title, body);
  std::string bytes = std::string(status_line) +
                      "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " + std::to_string(page.size()) +
                      "\r\nConnection: close\r\n\r\n" + page;
  size_t done = 0;
  while (done < bytes.size()) {
    // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a browser that has
    // already gone into an error return; without it SIGPIPE could end the process.
    ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      return internal_error(std::string("Failed to write auth callback response: ") +
                            (n == 0 ? "the connection took no bytes" : std::strerror(errno)));
    }
    done += static_cast<size_t>(n);
  }
  return success();
}

// Waits until `fd` (or `other`, when not -1) is readable, the deadline passes or the wait is
// cancelled, in short slices; `*which` gets the readable one.
enum class Ready { Yes, TimedOut, Cancelled, Failed };
Ready wait_readable(int fd, std::chrono::steady_clock::time_point until, const CallbackWait& wait, int other = -1,
                    int* which = nullptr) {
  for (;;) {
    // Cancellation is tested before the deadline, so a wait that is both cancelled and overdue
    // reports Cancelled.
    if ((wait.cancelled && wait.cancelled->load()) || wait.stop.stop_requested()) return Ready::Cancelled;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
    if (left <= 0) return Ready::TimedOut;
    pollfd p[2] = {{fd, POLLIN, 0}, {other, POLLIN, 0}};
    // Slices of at most 100 ms bound how long a cancellation goes unnoticed. With 250 ms left poll
    // waits up to 100, and with 40 left up to 40.
    int rc = ::poll(p, other < 0 ? 1 : 2, static_cast<int>(std::min<long long>(left, 100)));
    if (rc > 0) {
      // Nonzero revents includes hang-ups and errors, which the following accept or recv then
      // reports. When both are ready, fd goes first and other stays ready for the next call.
      if (which) *which = p[0].revents ? fd : other;
      return Ready::Yes;
    }
    if (rc < 0 && errno != EINTR) return Ready::Failed;
  }
}

// Binds and listens on [::1]:port alone (not the IPv4 side) into `out`: 0, with `out` left empty
// when the machine has no IPv6 loopback, or the error number when the port is taken there.
int bind_ipv6_loopback(std::uint16_t port, UniqueFd& out) {
  UniqueFd socket(::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0));
  // A kernel without IPv6 is not an error: the sign-in then relies on the IPv4 side alone.
  if (socket.fd < 0) return errno == EAFNOSUPPORT ? 0 : errno;
  int one = 1;
  ::setsockopt(socket.fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  ::setsockopt(socket.fd, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
  sockaddr_in6 addr{};
  addr.sin6_family = AF_INET6;
  addr.sin6_port = htons(port);
  addr.sin6_addr = in6addr_loopback;
  // IPv6 exists but ::1 is not configured, which is treated the same way as no IPv6 at all.
  if (::bind(socket.fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
    return errno == EADDRNOTAVAIL ? 0 : errno;
  if (::listen(socket.fd, 8) != 0) return errno;
  out = std::move(socket);
  return 0;
}

}  // namespace

Result<CallbackListener> CallbackListener::bind(std::uint16_t port) {
  // A port the kernel picks is free on 127.0.0.1 only; a few picks find one free on both.
  for (int attempt = 0;; ++attempt) {
    int v6_error = 0;
    auto bound = bind_once(port, v6_error);
    // Retries only when the kernel chose the port and the IPv6 side found it taken, nine tries in
    // all. A fixed port is tried once, since asking again would ask for the same one.
    if (bound || port != 0 || attempt == 8 || v6_error != EADDRINUSE) return bound;
  }
}

// Binds IPv4 first, which settles the port, then the same port on IPv6. v6_error stays as the
// caller set it when the IPv4 side fails, so bind can tell the two apart.
Result<CallbackListener> CallbackListener::bind_once(std::uint16_t port, int& v6_error) {
  UniqueFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  const int fd = socket.fd;
  if (fd < 0) return internal_error(std::strerror(errno));
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 8) != 0) {
    // FAILED_PRECONDITION marks a port that cannot be had; start_browser_auth relies on this code
    // to add its advice about freeing it.
    return failed_precondition(std::strerror(errno));
  }
  socklen_t len = sizeof addr;
  // Reads back the real port, which differs from the requested one when that was 0.
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    return internal_error(std::string("Failed to resolve local auth callback port: ") + std::strerror(errno));
  }
  UniqueFd socket6;
  if ((v6_error = bind_ipv6_loopback(ntohs(addr.sin_port), socket6)) != 0)
    return failed_precondition(std::strerror(v6_error));
  return CallbackListener(std::move(socket), std::move(socket6), ntohs(addr.sin_port));
}

std::string loopback_html_page(std::string_view title, std::string_view body) {
  std::string t = escape_html(title);
  return "<!doctype html><html><head><meta charset=\"utf-8\"><title>" + t +
         "</title></head><body style=\"font-family:system-ui,Segoe UI,sans-serif;background:#0f172a;color:#e2e8f0;padding:32px\">"
         "<h1 style=\"font-size:20px\">" +
         t + "</h1><p>" + escape_html(body) + "</p><p>You can return to Ostrel.</p></body></html>";
}

// Checks run from shape to path to content. A non-blank error parameter wins over a code, so a
// denial is reported as such even if both are present.
Result<OAuthCallbackPayload> parse_callback_payload(std::string_view target) {
  if (target.empty() || target.front() != '/' || target.find_first_of(" \t\r\n") != std::string_view::npos)
    return invalid_argument("Invalid auth callback URL: relative URL without a base");
  std::string_view path = target.substr(0, target.find_first_of("?#"));
  if (path != kCallbackPath) return invalid_argument("Unexpected auth callback path.");
  std::string_view query;
  // The query ends at "#": in "/p?code=a#f" the "?" is at 2 and the "#" at 9, so 9 - 2 - 1 = 6
  // characters, "code=a", are taken. Without a "#" the count is huge and substr stops at the end.
  if (auto q = target.find('?'); q != std::string_view::npos) query = target.substr(q + 1, target.find('#', q) - q - 1);
  auto pairs = parse_form(query);
  if (auto e = pairs.find("error"); e != pairs.end() && !is_blank(e->second))
    return Error{ErrorCode::kPermissionDenied,
                 "OpenAI sign-in was denied: " + std::string(trim_unicode_white_space(e->second))};
  auto code = pairs.find("code");
  if (code == pairs.end() || is_blank(code->second))
    return invalid_argument("OpenAI sign-in callback did not include an authorization code.");
  auto state = pairs.find("state");
  if (state == pairs.end() || is_blank(state->second))
    return invalid_argument("OpenAI sign-in callback did not include a state token.");
  return OAuthCallbackPayload{code->second, state->second};
}

// Serves connections until one asks for the callback path; that request ends the wait, whether its
// payload is good or bad. Timeout, cancellation and socket errors end it too.
Result<OAuthCallbackPayload> wait_for_openai_callback(CallbackListener& listener, std::string_view expected_state,
                                                      const CallbackWait& wait) {
  // Closes the listener on each way out, so the port is free for a later sign-in.
  struct CloseAtEnd {
    CallbackListener& l;
    ~CloseAtEnd() { l.close(); }
  } close_at_end{listener};
  for (;;) {
    int ready = listener.fd();
    switch (wait_readable(listener.fd(), wait.deadline, wait, listener.fd6(), &ready)) {
      case Ready::TimedOut:
        return Error{ErrorCode::kDeadlineExceeded, "Timed out waiting for the ChatGPT sign-in callback."};
      case Ready::Cancelled: return Error{ErrorCode::kCancelled, "Signed out from ChatGPT successfully."};
      case Ready::Failed: return internal_error(std::string("Failed to accept auth callback: ") + std::strerror(errno));
      case Ready::Yes: break;
    }
    UniqueFd conn{::accept4(ready, nullptr, nullptr, SOCK_CLOEXEC)};
    if (conn.fd < 0) {
      // The browser gave up before the accept, or a signal interrupted it; neither concerns the
      // sign-in, so the wait goes on.
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return internal_error(std::string("Failed to accept auth callback: ") + std::strerror(errno));
    }
    // Connections are served one by one, so a silent one would block the real callback. The limit
    // cuts that short and never reaches past the overall deadline.
    auto idle_until = std::min(wait.deadline, std::chrono::steady_clock::now() + wait.idle_connection_limit);
    std::string request;
    // If nothing arrives in time the request stays empty and is handled as a stray connection. A
    // cancellation seen here is picked up again at the top of the loop.
    if (wait_readable(conn.fd, idle_until, wait) == Ready::Yes) {
      char buf[16384];
      ssize_t n = ::recv(conn.fd, buf, sizeof buf, 0);
      if (n < 0) return internal_error(std::string("Failed to read auth callback: ") + std::strerror(errno));
      request.assign(buf, static_cast<size_t>(n));
    }
    std::string_view line = request;
    // Only the request line is used: "GET /x?a=1 HTTP/1.1" gives the target "/x?a=1" and the path
    // "/x". The method is not looked at.
    line = line.substr(0, line.find('\n'));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    auto first_space = line.find_first_of(" \t");
    std::string_view rest = first_space == std::string_view::npos ? std::string_view() : line.substr(first_space);
    rest = trim_ascii_white_space(rest);
    std::string_view target = rest.substr(0, rest.find_first_of(" \t"));
    std::string_view path = target.substr(0, target.find_first_of("?#"));
    if (target.empty() || path != kCallbackPath) {
      // A stray connection (a preconnect that sends nothing, a favicon request) must not end
      // the sign-in: it gets the failure page and the wait goes on.
      (void)write_page(conn.fd, "HTTP/1.1 400 Bad Request", kFailedTitle,
                       target.empty() ? "Malformed auth callback request." : "Unexpected auth callback path.");
      continue;
    }
    auto payload = parse_callback_payload(target);
    if (!payload) {
      if (auto w = write_page(conn.fd, "HTTP/1.1 400 Bad Request", kFailedTitle, payload.error().message); !w)
        return w.error();
      return payload;
    }
    // The state ties the callback to the flow this process started. A code that arrives with
    // another state is refused and never exchanged.
    if (payload->state != expected_state) {
      if (auto w = write_page(conn.fd, "HTTP/1.1 400 Bad Request", kFailedTitle,
                              "The returned state token did not match the pending Ostrel sign-in request.");
          !w)
        return w.error();
      return Error{ErrorCode::kPermissionDenied,
                   "OpenAI sign-in callback state token did not match the pending request."};
    }
    if (auto w = write_page(conn.fd, "HTTP/1.1 200 OK", "OpenAI sign-in complete",
                            "Ostrel received your ChatGPT authorization successfully.");
        !w)
      return w.error();
    return payload;
  }
}

}  // namespace ostrel::ai_engine::signin
