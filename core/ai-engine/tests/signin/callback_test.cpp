/*
 * Checks the sign-in code from its pure helpers up to live sockets: the challenge and form
 * encoding first, then the parsing of a callback target, then whole waits on a bound listener.
 * Most flow tests bind port 0, run wait_for_openai_callback on a std::async thread, play the
 * browser from the test thread and then collect the outcome with get(). The second thread is
 * needed because the wait blocks until a callback, the deadline or a cancellation ends it. Each
 * test binds its own listeners, so no state passes between tests.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <future>
#include <thread>

#include "ostrel/common/encoding.h"
#include "ostrel/common/process.h"
#include "ostrel/common/testing/foreign_listener.h"
#include "ostrel/common/testing/ports.h"
#include "signin/callback_listener.h"
#include "signin/pkce.h"

namespace ostrel::ai_engine::signin {
namespace {

// The openssl command line serves as an independent reference, so this test needs sh, openssl and
// basenc on the machine.
TEST(Pkce, ChallengeMatchesOpenssl) {
  for (const std::string& verifier :
       {std::string(64, 'a'), std::string("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"),
        std::string("x")}) {
    // The verifier travels as $0, outside the script text, so the shell does not parse it as code.
    // printf %s adds no newline, which would change the digest.
    auto r =
        run_process({{"sh", "-c", "printf %s \"$0\" | openssl dgst -sha256 -binary | basenc --base64url", verifier},
                     {},
                     std::nullopt,
                     std::nullopt});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // A 32-byte digest encodes to 43 characters plus one '=' of padding; cutting at the first '='
    // or newline leaves the unpadded form.
    std::string expected = r.out.substr(0, r.out.find_first_of("=\n"));
    EXPECT_EQ(code_challenge(verifier), expected) << verifier;
    EXPECT_EQ(code_challenge(verifier).size(), 43u);
  }
  // The bits of fb ff split into the values 62, 63 and 60, which the URL alphabet writes as '-',
  // '_' and '8'; the standard alphabet would start with "+/".
  EXPECT_EQ(base64url_encode("\xfb\xff"), "-_8");
}

TEST(Pkce, FormEncodingRoundTrips) {
  EXPECT_EQ(form_encode("http://localhost:1455/auth/callback"), "http%3A%2F%2Flocalhost%3A1455%2Fauth%2Fcallback");
  EXPECT_EQ(form_encode("openid profile"), "openid+profile");
  // A repeated name keeps its last value, and a malformed escape such as %zz stays as written
  // instead of failing the parse.
  auto pairs = parse_form("code=a%2Bb+c&state=s&code=last&bad=%zz");
  EXPECT_EQ(pairs["code"], "last");
  EXPECT_EQ(pairs["state"], "s");
  EXPECT_EQ(pairs["bad"], "%zz");
}

// The rows pin down which problem is reported: a wrong path fails even with a code and a state, an
// error wins over a code that came with it, and a code of nothing but white space (%20) counts as
// missing.
TEST(CallbackPayload, DecidesByTheQuery) {
  struct Case {
    const char* target;
    ErrorCode code;
    const char* message;
  };
  const Case cases[] = {
      {"/other?code=c&state=s", ErrorCode::kInvalidArgument, "Unexpected auth callback path."},
      {"/auth/callback?error=+access_denied+&code=c", ErrorCode::kPermissionDenied,
       "OpenAI sign-in was denied: access_denied"},
      {"/auth/callback?state=s&code=%20", ErrorCode::kInvalidArgument,
       "OpenAI sign-in callback did not include an authorization code."},
      {"/auth/callback?code=c", ErrorCode::kInvalidArgument, "OpenAI sign-in callback did not include a state token."},
  };
  for (const auto& c : cases) {
    auto p = parse_callback_payload(c.target);
    ASSERT_FALSE(p) << c.target;
    EXPECT_EQ(p.error().code, c.code) << c.target;
    EXPECT_EQ(p.error().message, c.message) << c.target;
  }
  auto ok = parse_callback_payload("/auth/callback?code=+c+&state=ostrel-1");
  ASSERT_TRUE(ok);
  // Each '+' decodes to a space, and an accepted code keeps those spaces, whereas the denial text
  // above has them trimmed.
  EXPECT_EQ(ok->code, " c ");
  EXPECT_EQ(ok->state, "ostrel-1");
}

// Plays the browser: sends `request` (nothing when empty) and returns the whole answer.
std::string browse(std::uint16_t port, const std::string& request, bool send_nothing = false) {
  int fd = ::ostrel::testing::connect_loopback(port);
  if (fd < 0) return "connect failed";
  if (!send_nothing) (void)!::write(fd, request.data(), request.size());
  std::string answer;
  char buf[4096];
  // Reads until the listener closes the connection, so a listener that kept it open would hang the
  // test here.
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) answer.append(buf, static_cast<size_t>(n));
  ::close(fd);
  return answer;
}

// The deadline is a point in time fixed when this is called, not when the wait starts. The flag is
// passed by pointer and has to outlive the wait.
CallbackWait within(std::chrono::milliseconds ms, const std::atomic<bool>* cancelled = nullptr) {
  return {std::chrono::steady_clock::now() + ms, cancelled, std::chrono::milliseconds(300), {}};
}

TEST(CallbackListenerFlow, StrayConnectionsDoNotEndTheWaitAndTheFirstCallbackDecides) {
  auto listener = CallbackListener::bind(0);
  ASSERT_TRUE(listener);
  const auto port = listener->port();
  // The future is declared after listener and so destroyed first. A std::async future blocks in
  // its destructor, which keeps listener alive for the task even when an ASSERT returns early.
  auto result = std::async(std::launch::async, [&] {
    return wait_for_openai_callback(*listener, "ostrel-abc", within(std::chrono::seconds(10)));
  });

  // rfind with position 0 can match only at the start, so a result of 0 means the answer begins
  // with this text. A connection that sends nothing still gets a 400.
  EXPECT_EQ(browse(port, "", true).rfind("HTTP/1.1 400 Bad Request\r\n", 0), 0u);
  EXPECT_EQ(
      browse(port, "GET /favicon.ico HTTP/1.1\r\nHost: localhost\r\n\r\n").rfind("HTTP/1.1 400 Bad Request\r\n", 0),
      0u);
  std::string page =
      browse(port, "GET /auth/callback?code=the-code&state=ostrel-abc HTTP/1.1\r\nHost: localhost\r\n\r\n");
  EXPECT_EQ(page.rfind("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n", 0), 0u) << page;
  EXPECT_NE(page.find("<title>OpenAI sign-in complete</title>"), std::string::npos);
  // get() returns only once the wait is over, so the last connection attempt cannot race with the
  // closing of the port. listener is still in scope then, which shows that the wait itself lets
  // the port go.
  auto payload = result.get();
  ASSERT_TRUE(payload) << payload.error().message;
  EXPECT_EQ(payload->code, "the-code");
  EXPECT_EQ(browse(port, "GET / HTTP/1.1\r\n\r\n"), "connect failed");  // the port is free again
}

TEST(CallbackListenerFlow, RejectionsAnswerAnEscapedPageAndEndTheWait) {
  auto listener = CallbackListener::bind(0);
  ASSERT_TRUE(listener);
  auto result = std::async(std::launch::async, [&] {
    return wait_for_openai_callback(*listener, "ostrel-abc", within(std::chrono::seconds(10)));
  });
  // The state is wrong here too, yet the denial is what gets reported. %3Cscript%3E decodes to
  // <script>, which the page must show as text and not as a tag.
  std::string page = browse(listener->port(), "GET /auth/callback?error=%3Cscript%3E&state=x HTTP/1.1\r\n\r\n");
  EXPECT_EQ(page.rfind("HTTP/1.1 400 Bad Request\r\n", 0), 0u);
  EXPECT_NE(page.find("OpenAI sign-in was denied: &lt;script&gt;"), std::string::npos) << page;
  EXPECT_EQ(page.find("<script>"), std::string::npos);
  auto r = result.get();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().code, ErrorCode::kPermissionDenied);

  auto second = CallbackListener::bind(0);
  ASSERT_TRUE(second);
  auto mismatch = std::async(std::launch::async, [&] {
    return wait_for_openai_callback(*second, "ostrel-abc", within(std::chrono::seconds(10)));
  });
  // A complete callback with another state ends the wait as well; the page and the returned error
  // word the mismatch differently.
  page = browse(second->port(), "GET /auth/callback?code=c&state=ostrel-other HTTP/1.1\r\n\r\n");
  EXPECT_NE(page.find("The returned state token did not match the pending Ostrel sign-in request."), std::string::npos);
  auto m = mismatch.get();
  ASSERT_FALSE(m);
  EXPECT_EQ(m.error().message, "OpenAI sign-in callback state token did not match the pending request.");
}

TEST(CallbackListenerFlow, DeadlineAndCancellationEndTheWaitAndFreeThePort) {
  auto listener = CallbackListener::bind(0);
  ASSERT_TRUE(listener);
  const auto port = listener->port();
  auto r = wait_for_openai_callback(*listener, "s", within(std::chrono::milliseconds(200)));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().code, ErrorCode::kDeadlineExceeded);
  EXPECT_EQ(r.error().message, "Timed out waiting for the ChatGPT sign-in callback.");
  // listener is still in scope, so binding its port again works only if the timed-out wait has
  // closed its sockets.
  auto again = CallbackListener::bind(port);
  ASSERT_TRUE(again) << again.error().message;

  // Declared before the future, so it is destroyed after it and the task never reads a dead flag.
  std::atomic<bool> cancelled{false};
  auto waiting = std::async(std::launch::async, [&] {
    return wait_for_openai_callback(*again, "s", within(std::chrono::seconds(30), &cancelled));
  });
  // The flag may be set before or after the task begins to wait; either way the outcome must be
  // kCancelled, well ahead of the 30-second deadline.
  cancelled = true;
  auto c = waiting.get();
  ASSERT_FALSE(c);
  EXPECT_EQ(c.error().code, ErrorCode::kCancelled);
  EXPECT_TRUE(CallbackListener::bind(port));
}

// The browser goes to "localhost", and a real client tries ::1 as readily as 127.0.0.1: the
// callback reaches us by either, and another local user who holds [::1] at the port first stops
// the sign-in before it starts instead of receiving the browser's callback.
TEST(CallbackListenerFlow, LocalhostByEitherFamilyIsOursAndAnotherUsersIPv6ListenerIsRefused) {
  // The curl options -4 and -6 restrict localhost to one address family. Each pass binds anew
  // because a callback ends the wait and frees the port.
  for (const char* family : {"-4", "-6"}) {
    SCOPED_TRACE(family);
    auto listener = CallbackListener::bind(0);
    ASSERT_TRUE(listener) << listener.error().message;
    auto result = std::async(std::launch::async, [&] {
      return wait_for_openai_callback(*listener, "ostrel-abc", within(std::chrono::seconds(10)));
    });
    auto curl = run_process(
        {{"curl", "-sS", family, "--max-time", "10",
          "http://localhost:" + std::to_string(listener->port()) + "/auth/callback?code=the-code&state=ostrel-abc"},
         {},
         std::nullopt,
         std::nullopt});
    EXPECT_NE(curl.out.find("OpenAI sign-in complete"), std::string::npos) << curl.out << curl.err;
    auto payload = result.get();
    ASSERT_TRUE(payload) << payload.error().message;
    EXPECT_EQ(payload->code, "the-code");
  }

  // GTEST_SKIP returns from the test, so without root the curl passes above still count but
  // nothing below runs.
  if (!::ostrel::testing::ForeignListener::possible()) GTEST_SKIP() << "acting as another user needs root";
  const auto port = static_cast<std::uint16_t>(::ostrel::testing::free_loopback_port());
  ::ostrel::testing::ForeignListener theirs("::1", port);
  ASSERT_TRUE(theirs.bound());
  // Only the IPv6 address is taken, yet the whole bind has to fail and must not leave the IPv4
  // side open.
  auto refused = CallbackListener::bind(port);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, ErrorCode::kFailedPrecondition);
  EXPECT_EQ(refused.error().message, std::strerror(EADDRINUSE));
  EXPECT_EQ(browse(port, "GET / HTTP/1.1\r\n\r\n"), "connect failed") << "127.0.0.1 was let go again";
  theirs.stop();
  // A count of zero shows that the refusal was reached without connecting to the other listener.
  EXPECT_EQ(theirs.connections(), 0);
  EXPECT_TRUE(CallbackListener::bind(port)) << "the port is free once they let it go";
}

}  // namespace
}  // namespace ostrel::ai_engine::signin
