// Whom a window loads the development page from: never from a listener of another local user at
// the server's port, on either loopback form of "localhost".
#include "shell/dev_server.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "ostrel/common/testing/foreign_listener.h"
#include "ostrel/common/testing/ports.h"

namespace ostrel::desktop::shell {
namespace {

std::string url_of(int port) { return "http://localhost:" + std::to_string(port) + "/"; }

TEST(DevServer, AnotherUsersListenerOnEitherLoopbackFormIsRefused) {
  if (!testing::ForeignListener::possible()) GTEST_SKIP() << "needs root to act as another user";
  for (const char* host : {"127.0.0.1", "::", "0.0.0.0"}) {
    SCOPED_TRACE(host);
    const int port = testing::free_loopback_port();
    testing::ForeignListener theirs(host, static_cast<std::uint16_t>(port));
    ASSERT_TRUE(theirs.bound());
    auto checked = check_dev_server(url_of(port));
    ASSERT_FALSE(checked.ok());
    EXPECT_EQ(checked.error().code, ErrorCode::kPermissionDenied);
    EXPECT_EQ(checked.error().message,
              "the development page server localhost:" + std::to_string(port) + " is held by another user");
  }
}

TEST(DevServer, OurOwnServerOrNoneIsLoaded) {
  // None yet: the page then fails to load by itself.
  EXPECT_TRUE(check_dev_server(url_of(testing::free_loopback_port())).ok());
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  const int port = testing::listen_on_loopback(fd);
  EXPECT_TRUE(check_dev_server(url_of(port)).ok());
  EXPECT_TRUE(check_dev_server("http://localhost:" + std::to_string(port)).ok());
  ::close(fd);
}

TEST(DevServer, OnlyAPortOfLocalhostIsAnAddress) {
  for (const char* url : {"http://127.0.0.1:5173/", "https://localhost:5173/", "http://localhost:/",
                          "http://localhost:0/", "http://localhost:65536/", "http://localhost:51x3/"}) {
    SCOPED_TRACE(url);
    auto checked = check_dev_server(url);
    ASSERT_FALSE(checked.ok());
    EXPECT_EQ(checked.error().code, ErrorCode::kInvalidArgument);
  }
}

}  // namespace
}  // namespace ostrel::desktop::shell
