#include "ostrel/common/http_client.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ostrel/common/testing/ports.h"

namespace ostrel::http {
namespace {

// Whether AddressSanitizer's allocator serves this program.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitizedAllocator = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitizedAllocator = true;
#else
constexpr bool kSanitizedAllocator = false;
#endif
#else
constexpr bool kSanitizedAllocator = false;
#endif

// Kilobytes of a "/proc/self/status" field (VmRSS, VmHWM).
long status_kb(const std::string& field) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  return -1;
}

// Answers each connection with `head` and then `body_bytes` spaces, written a chunk at a time
// (never held whole), until the client goes away.
class StreamingServer {
 public:
  StreamingServer(std::string head, std::size_t body_bytes) : head_(std::move(head)), body_bytes_(body_bytes) {
    port_ = testing::listen_on_loopback(fd_);
    thread_ = std::thread([this] {
      for (;;) {
        int c = ::accept(fd_, nullptr, nullptr);
        if (c < 0) return;
        char request[4096];
        (void)!::read(c, request, sizeof request);
        const std::string chunk(1u << 16, ' ');
        bool open = ::send(c, head_.data(), head_.size(), MSG_NOSIGNAL) > 0;
        for (std::size_t sent = 0; open && sent < body_bytes_; sent += chunk.size())
          open = ::send(c, chunk.data(), chunk.size(), MSG_NOSIGNAL) > 0;
        ::close(c);
      }
    });
  }
  ~StreamingServer() {
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

 private:
  int fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  int port_ = 0;
  std::string head_;
  std::size_t body_bytes_;
  std::thread thread_;
};

// A reply past the cap fails as it arrives, whether or not it announced its length, and what it
// used is given back: the peak stays near the cap, the process ends near where it began.
TEST(HttpClient, RepliesPastTheByteCapFailAndAreFreed) {
  const std::size_t huge = 128u << 20;
  StreamingServer unannounced("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", huge);
  StreamingServer announced("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(huge) + "\r\n\r\n", huge);
  HttpPolicy policy;
  policy.max_body_bytes = 4u << 20;
  for (const StreamingServer* server : {&unannounced, &announced}) {
    const long before = status_kb("VmRSS");
    std::ofstream("/proc/self/clear_refs") << "5";  // restarts the peak count at the current size
    auto outcome = send(HttpRequest{"GET", server->url(), {}, {}}, policy);
    auto* failure = std::get_if<HttpFailure>(&outcome);
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->kind, FailureKind::kTooLarge);
    EXPECT_EQ(failure->text, "reply larger than 4194304 bytes");
    EXPECT_LT(status_kb("VmHWM") - before, 32 * 1024);
    // AddressSanitizer's allocator holds freed blocks back to catch late uses: what is given back
    // is then its choice, not the client's.
    if (!kSanitizedAllocator) { EXPECT_LT(status_kb("VmRSS") - before, 16 * 1024); }
  }
  // At the cap the reply is whole.
  StreamingServer exact("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", 4u << 20);
  auto outcome = send(HttpRequest{"GET", exact.url(), {}, {}}, policy);
  ASSERT_TRUE(std::holds_alternative<HttpResponse>(outcome)) << std::get<HttpFailure>(outcome).text;
  EXPECT_EQ(std::get<HttpResponse>(outcome).body.size(), 4u << 20);
}

// Answers each request with what `reply` makes of its head, and keeps every head it read.
class ScriptedServer {
 public:
  explicit ScriptedServer(std::function<std::string(const std::string& head)> reply) : reply_(std::move(reply)) {
    port_ = testing::listen_on_loopback(fd_);
    thread_ = std::thread([this] {
      for (;;) {
        int c = ::accept(fd_, nullptr, nullptr);
        if (c < 0) return;
        std::string head;
        char buf[4096];
        while (head.find("\r\n\r\n") == std::string::npos) {
          ssize_t n = ::read(c, buf, sizeof buf);
          if (n <= 0) break;
          head.append(buf, static_cast<std::size_t>(n));
        }
        {
          std::lock_guard lock(mu_);
          heads_.push_back(head);
        }
        std::string answer = reply_(head);
        (void)!::send(c, answer.data(), answer.size(), MSG_NOSIGNAL);
        ::close(c);
      }
    });
  }
  ~ScriptedServer() {
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
  }
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::vector<std::string> heads() const {
    std::lock_guard lock(mu_);
    return heads_;
  }

 private:
  int fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  int port_ = 0;
  std::function<std::string(const std::string&)> reply_;
  mutable std::mutex mu_;
  std::vector<std::string> heads_;
  std::thread thread_;
};

std::string redirect_to(const std::string& target) {
  return "HTTP/1.1 302 Found\r\nLocation: " + target + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

std::string ok(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// Redirects within the origin keep the request's headers; to another origin they are either
// answered unfollowed or, when the policy follows them, reach the other host without a header
// of the request, so a credential never leaves its host.
TEST(HttpClient, RedirectsNeverCarryTheRequestsHeadersToAnotherOrigin) {
  ScriptedServer other([](const std::string&) { return ok("there"); });
  ScriptedServer home([&](const std::string& head) {
    if (head.starts_with("GET /away ")) return redirect_to(other.origin() + "/landing");
    if (head.starts_with("GET /near ")) return redirect_to("/here");
    if (head.starts_with("GET /loop ")) return redirect_to("/loop");
    return ok("here");
  });
  const HttpRequest base{"GET", "", {"Authorization: Bearer secret", "X-Channel: beta"}, {}};
  struct Case {
    const char* path;
    bool follow_other_origins;
    long status;
    Redirect redirect;
    const char* body;
    std::size_t other_heads;  // requests that reached the other origin
  };
  const Case cases[] = {
      {"/near", false, 200, Redirect::kNone, "here", 0},
      {"/away", false, 302, Redirect::kOtherOrigin, "", 0},
      {"/away", true, 200, Redirect::kNone, "there", 1},
      {"/loop", true, 302, Redirect::kTooMany, "", 0},
  };
  std::size_t seen_other = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + std::string(c.follow_other_origins ? " following" : ""));
    HttpPolicy policy;
    policy.max_redirects = 3;
    policy.follow_other_origins = c.follow_other_origins;
    HttpRequest request = base;
    request.url = home.origin() + c.path;
    auto outcome = send(request, policy);
    ASSERT_TRUE(std::holds_alternative<HttpResponse>(outcome)) << std::get<HttpFailure>(outcome).text;
    const auto& response = std::get<HttpResponse>(outcome);
    EXPECT_EQ(response.status, c.status);
    EXPECT_EQ(response.redirect, c.redirect);
    EXPECT_EQ(response.body, c.body);
    auto heads = other.heads();
    ASSERT_EQ(heads.size(), seen_other + c.other_heads);
    for (std::size_t i = seen_other; i < heads.size(); ++i) {
      EXPECT_EQ(heads[i].find("Authorization"), std::string::npos) << heads[i];
      EXPECT_EQ(heads[i].find("X-Channel"), std::string::npos) << heads[i];
    }
    seen_other = heads.size();
  }
  // Every request on the home origin carried both headers, the followed hops included.
  for (const auto& head : home.heads()) {
    EXPECT_NE(head.find("Authorization: Bearer secret"), std::string::npos) << head;
    EXPECT_NE(head.find("X-Channel: beta"), std::string::npos) << head;
  }

  // Past the limit, a policy may fail instead of answering the 3xx; a redirect to a scheme the
  // policy keeps from redirects is refused as the transfer's failure.
  HttpPolicy strict;
  strict.max_redirects = 2;
  strict.too_many_redirects_fail = true;
  auto looped = send(HttpRequest{"GET", home.origin() + "/loop", {}, {}}, strict);
  ASSERT_TRUE(std::holds_alternative<HttpFailure>(looped));
  EXPECT_EQ(std::get<HttpFailure>(looped).text, "Number of redirects hit maximum amount");
  // The time cap covers the redirects too: two hops that each fit in it do not fit together.
  ScriptedServer slow([](const std::string& head) {
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    return head.starts_with("GET /first ") ? redirect_to("/second") : ok("late");
  });
  HttpPolicy capped;
  capped.max_redirects = 2;
  capped.total_timeout = std::chrono::milliseconds(600);
  auto late = send(HttpRequest{"GET", slow.origin() + "/first", {}, {}}, capped);
  ASSERT_TRUE(std::holds_alternative<HttpFailure>(late));
  EXPECT_EQ(std::get<HttpFailure>(late).text, "Timeout was reached");

  HttpPolicy https_only;
  https_only.max_redirects = 2;
  https_only.redirect_schemes = "https";
  auto downgraded = send(HttpRequest{"GET", home.origin() + "/near", {}, {}}, https_only);
  ASSERT_TRUE(std::holds_alternative<HttpFailure>(downgraded));
  EXPECT_EQ(std::get<HttpFailure>(downgraded).text, "Unsupported protocol");
}

// The body's pieces are told as they arrive, with the status and announced length; a reply cut
// short after its status line is a body failure that keeps the status; a URL that does not parse
// is refused in the words a transfer of it would have used.
TEST(HttpClient, ProgressBodyFailuresAndUnparsableUrls) {
  const std::string body(300000, 'b');
  ScriptedServer server([&](const std::string& head) {
    if (head.starts_with("GET /cut ")) return std::string("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nshort");
    return ok(body);
  });
  std::uint64_t told = 0;
  std::optional<std::uint64_t> length;
  long status = 0;
  HttpRequest request{"GET", server.origin() + "/whole", {}, {}};
  request.on_body = [&](long s, std::optional<std::uint64_t> l, std::size_t piece) {
    status = s;
    length = l;
    told += piece;
  };
  auto outcome = send(request, HttpPolicy{});
  ASSERT_TRUE(std::holds_alternative<HttpResponse>(outcome));
  EXPECT_EQ(told, body.size());
  EXPECT_EQ(length, body.size());
  EXPECT_EQ(status, 200);

  auto cut = send(HttpRequest{"GET", server.origin() + "/cut", {}, {}}, HttpPolicy{});
  ASSERT_TRUE(std::holds_alternative<HttpFailure>(cut));
  EXPECT_EQ(std::get<HttpFailure>(cut).kind, FailureKind::kBody);
  EXPECT_EQ(std::get<HttpFailure>(cut).status, 200);

  struct Case {
    const char* url;
    const char* text;
  };
  for (const Case& c : {Case{"httpx://127.0.0.1/a", "Unsupported protocol"},
                        Case{"http://[::1/", "URL using bad/illegal format or missing URL"}}) {
    auto refused = send(HttpRequest{"GET", c.url, {}, {}}, HttpPolicy{});
    ASSERT_TRUE(std::holds_alternative<HttpFailure>(refused)) << c.url;
    EXPECT_EQ(std::get<HttpFailure>(refused).kind, FailureKind::kInvalidUrl);
    EXPECT_EQ(std::get<HttpFailure>(refused).text, c.text);
  }
  auto parts = parse_url("HTTPS://Example.COM:8443/a?b", false);
  ASSERT_TRUE(std::holds_alternative<UrlParts>(parts));
  EXPECT_EQ(std::get<UrlParts>(parts).scheme, "https");
  EXPECT_EQ(std::get<UrlParts>(parts).port_number, 8443);
  EXPECT_EQ(std::get<UrlParts>(parts).path, "/a");
  EXPECT_EQ(std::get<std::string>(parse_url("git+ssh://h/x")), "Unsupported URL scheme");
  EXPECT_TRUE(std::holds_alternative<UrlParts>(parse_url("git+ssh://h/x", true)));
  EXPECT_EQ(basic_authorization("me", "tok"), "Authorization: Basic bWU6dG9r");
}

}  // namespace
}  // namespace ostrel::http
