// Avatar downloads from a loopback image server: images come back byte for byte; redirects to
// plain http, oversized bodies, pages and errors are refused with their texts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <thread>

#include "commands/security/avatar.h"
#include "support/session.h"

namespace ostrel::desktop::test {
namespace {

using commands::Json;
using ::testing::StartsWith;

// Serves scripted images, pages and redirects from a local HTTP server and asks for them through
// the avatar command. The server and the session are static and shared by the tests of the suite.
// This set-up hides the one in SessionSuite, so it has to create `session` itself, and the
// tear-down has to release it.
class Avatar : public SessionSuite {
 protected:
  static void SetUpTestSuite() {
    server = new httplib::Server();
    server->Get("/png", [](const httplib::Request&, httplib::Response& res) {
      // The length is given because the data contains a zero byte, at which a plain C string would
      // end.
      res.set_content(std::string("\x89PNG\r\n\x00\xff", 8), "image/png");
    });
    // The target is the image that loads when asked for directly, so only the redirect can cause
    // the refusal.
    server->Get("/to-http",
                [](const httplib::Request&, httplib::Response& res) { res.set_redirect(origin() + "/png"); });
    server->Get("/huge", [](const httplib::Request&, httplib::Response& res) {
      // One byte over the limit, the smallest body that must be refused.
      res.set_content(std::string(commands::security::kMaxAvatarBytes + 1, 'x'), "image/png");
    });
    server->Get("/page",
                [](const httplib::Request&, httplib::Response& res) { res.set_content("<html>", "text/html"); });
    // Bound before the thread starts, so `port` is known before origin() is used.
    port = server->bind_to_any_port("127.0.0.1");
    thread = new std::thread([] { server->listen_after_bind(); });
    while (!server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    session = std::make_unique<Session>();
  }
  static void TearDownTestSuite() {
    session.reset();
    server->stop();
    // stop() makes the listening call return, so the join can finish; the server is deleted only
    // after that because the thread uses it.
    thread->join();
    delete thread;
    delete server;
  }
  static std::string origin() { return "http://127.0.0.1:" + std::to_string(port); }
  static httplib::Server* server;
  static std::thread* thread;
  static int port;
};
httplib::Server* Avatar::server = nullptr;
std::thread* Avatar::thread = nullptr;
int Avatar::port = 0;

TEST_F(Avatar, AnImageComesBackByteForByte) {
  Reply r = session->call("rpc_get_avatar", Json{{"url", origin() + "/png"}});
  ASSERT_TRUE(r.ok()) << *r.error;
  // 137 and 255 are 0x89 and 0xff, so bytes arrive as unsigned numbers.
  EXPECT_EQ(r.result, Json::array({137, 80, 78, 71, 13, 10, 0, 255}));
}

TEST_F(Avatar, RefusalsTable) {
  struct Case {
    std::string url;
    std::string expected_prefix;
  };
  // The URL check neither trims nor ignores case. "httpx" gets past it and fails only on
  // connecting.
  const Case cases[] = {
      {"ftp://127.0.0.1/a.png", "Invalid URL"},
      {"htt", "Invalid URL"},
      {" " + origin() + "/png", "Invalid URL"},
      {"HTTP://127.0.0.1/a.png", "Invalid URL"},
      {"httpx://127.0.0.1/a.png", "Network error: "},
      {origin() + "/to-http", "Network error: "},  // a redirect to plain http is not followed
      {origin() + "/missing", "HTTP error: 404 Not Found"},
      {origin() + "/huge", "Avatar too large"},
      {origin() + "/page", "Avatar is not an image: text/html"},
  };
  for (const auto& c : cases) {
    Reply r = session->call("rpc_get_avatar", Json{{"url", c.url}});
    ASSERT_FALSE(r.ok()) << c.url;
    EXPECT_THAT(r.message, StartsWith(c.expected_prefix)) << c.url;
  }
}

}  // namespace
}  // namespace ostrel::desktop::test
