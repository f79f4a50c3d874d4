#include "ostrel/common/http_client.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>

#include "ostrel/common/testing/ports.h"

namespace ostrel::http {
namespace {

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
    EXPECT_LT(status_kb("VmRSS") - before, 16 * 1024);
  }
  // At the cap the reply is whole.
  StreamingServer exact("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", 4u << 20);
  auto outcome = send(HttpRequest{"GET", exact.url(), {}, {}}, policy);
  ASSERT_TRUE(std::holds_alternative<HttpResponse>(outcome)) << std::get<HttpFailure>(outcome).text;
  EXPECT_EQ(std::get<HttpResponse>(outcome).body.size(), 4u << 20);
}

}  // namespace
}  // namespace ostrel::http
