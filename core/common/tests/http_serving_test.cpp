#include "ostrel/common/http_serving.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <string>

namespace {

// A server stopped the moment it starts serving must still stop: the serving thread's join
// returned, within the test's own time limit, for every one of many quick starts.
TEST(HttpServing, AStopRightAfterTheStartIsNeverLost) {
  for (int i = 0; i < 300; ++i) {
    httplib::Server server;
    ASSERT_GT(server.bind_to_any_port("127.0.0.1"), 0);
    auto done = std::async(std::launch::async, [&server] {
      ostrel::HttpServing serving(server);
      EXPECT_TRUE(server.is_running());
    });
    ASSERT_EQ(done.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "start " << i << " never stopped";
  }
}

TEST(HttpServing, AnswersWhileServingAndReportsTheLoopsEnd) {
  httplib::Server server;
  server.Get("/ping", [](const httplib::Request&, httplib::Response& res) { res.set_content("pong", "text/plain"); });
  const int port = server.bind_to_any_port("127.0.0.1");
  ASSERT_GT(port, 0);
  std::atomic<int> exits{0};
  {
    ostrel::HttpServing serving(server, [&](bool) { ++exits; });
    httplib::Client client("127.0.0.1", port);
    auto reply = client.Get("/ping");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->body, "pong");
    serving.stop();
    EXPECT_EQ(exits.load(), 1);
    serving.stop();  // a second stop is harmless
  }
  EXPECT_EQ(exits.load(), 1);
}

// A server that was never bound has no loop to wait for: starting returns, and the loop's end
// reaches the owner.
TEST(HttpServing, AServerThatCannotServeStillReturns) {
  httplib::Server server;
  std::promise<bool> served;
  auto answer = served.get_future();
  auto done = std::async(std::launch::async,
                         [&] { ostrel::HttpServing serving(server, [&](bool ok) { served.set_value(ok); }); });
  ASSERT_EQ(done.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(answer.wait_for(std::chrono::seconds(0)), std::future_status::ready);
}

}  // namespace
