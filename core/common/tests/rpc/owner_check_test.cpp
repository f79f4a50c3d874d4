// The owner check of every client that sends the service token over TCP, against a listener of a
// real second user on each address form that receives connections to 127.0.0.1.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "ostrel/common/bridge_address.h"
#include "ostrel/common/http_client.h"
#include "ostrel/common/listener_owner.h"
#include "ostrel/common/rpc/channels.h"
#include "ostrel/common/testing/foreign_listener.h"
#include "ostrel/common/testing/ports.h"
#include "ostrel/common/testing/temp_dir.h"
#include "ostrel/common/unique_fd.h"

namespace ostrel {
namespace {

using namespace std::chrono_literals;

// A listener of this user on 127.0.0.1:port; no descriptor when the port cannot be taken.
UniqueFd listen_on_loopback(int port) {
  UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd.fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd.fd, 4) != 0) return UniqueFd();
  return fd;
}

ListenAddress loopback(int port) { return ListenAddress{"127.0.0.1", false, static_cast<std::uint16_t>(port)}; }

TEST(OwnerCheck, EveryFormOfAnotherUsersListenerIsRefusedBeforeAnyByte) {
  if (!testing::ForeignListener::possible()) GTEST_SKIP() << "needs root to take a second uid";
  for (const char* form : {"127.0.0.1", "0.0.0.0", "::", "::ffff:127.0.0.1"}) {
    SCOPED_TRACE(form);
    const int port = testing::free_loopback_port();
    const std::string address = "127.0.0.1:" + std::to_string(port);
    testing::ForeignListener other(form, static_cast<std::uint16_t>(port));
    ASSERT_TRUE(other.bound());

    EXPECT_EQ(listener_ownership(loopback(port)), ListenerOwnership::kOther);
    auto checked = check_listener_owner(loopback(port));
    ASSERT_FALSE(checked.ok());
    EXPECT_EQ(checked.error().code, ErrorCode::kPermissionDenied);
    EXPECT_EQ(checked.error().message, address + " is held by another user");

    // A configured bridge address there is refused, never taken for ours nor passed over.
    auto endpoint = resolve_bridge_endpoint("http://" + address + "/");
    ASSERT_FALSE(endpoint.ok());
    EXPECT_EQ(endpoint.error().message, "the proposal bridge address " + address + " is held by another user");

    // An HTTP request with the token: the connection is refused once made, before the request.
    http::HttpPolicy policy;
    owner_checked_connections(policy);
    policy.total_timeout = 5s;
    auto sent =
        http::send({"GET", "http://" + address + "/v1/internal/mcp/pending", {"X-Ostrel-Token: secret"}, ""}, policy);
    auto* failure = std::get_if<http::HttpFailure>(&sent);
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->kind, http::FailureKind::kRefused);
    EXPECT_EQ(failure->text, address + " is held by another user");

    // A gRPC channel to it never connects: the check runs before each connect.
    auto channel = make_backend_channel("http://" + address);
    EXPECT_FALSE(channel->WaitForConnected(std::chrono::system_clock::now() + 1500ms));

    other.stop();
    EXPECT_EQ(other.bytes(), 0) << "bytes reached another user's listener";
    EXPECT_LE(other.connections(), 1);  // the HTTP one, closed unused
  }
}

// A socket table that is there but cannot be read might hold another user's listener: it counts
// as a stranger's, so the check refuses. A table the kernel does not have (IPv6 switched off)
// hides nothing.
// An abstract Unix socket has no folder to keep other users out: whoever binds the name first gets
// the connection and the token with it, so a channel to one is never connected.
TEST(OwnerCheck, AnAbstractSocketIsNeverConnectedTo) {
  if (!testing::ForeignListener::possible()) GTEST_SKIP() << "needs root to take a second uid";
  const std::string name = "ostrel-owner-check-" + std::to_string(::getpid());
  testing::ForeignListener other("@" + name, 0);
  ASSERT_TRUE(other.bound());
  auto channel = make_backend_channel("unix-abstract:" + name);
  EXPECT_FALSE(channel->WaitForConnected(std::chrono::system_clock::now() + 1500ms));
  other.stop();
  EXPECT_EQ(other.connections(), 0);
  EXPECT_EQ(other.bytes(), 0);
}

TEST(OwnerCheck, ATableThatCannotBeReadCountsAsAStrangersListener) {
  testing::TempDir dir;
  std::filesystem::create_directory(dir.path / "unreadable");
  const int port = testing::free_loopback_port();
  UniqueFd fd = listen_on_loopback(port);
  ASSERT_GE(fd.fd, 0);
  const std::vector<uid_t> ours{::geteuid()};
  EXPECT_EQ(listener_owners(loopback(port), {"/proc/net/tcp", dir.path / "absent"}), ours);
  const auto owners = listener_owners(loopback(port), {"/proc/net/tcp", dir.path / "unreadable"});
  EXPECT_EQ(owners, (std::vector<uid_t>{::geteuid(), static_cast<uid_t>(-1)}));
}

// A listener of this user on `host`:port (IPv6 when the host has a colon), IPv6-only when asked.
UniqueFd listen_on(const std::string& host, int port, bool v6_only = false) {
  const bool v6 = host.find(':') != std::string::npos;
  UniqueFd fd(::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  int on = v6_only ? 1 : 0;
  if (v6) ::setsockopt(fd.fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
  sockaddr_storage addr{};
  socklen_t len = 0;
  if (v6) {
    auto* a = reinterpret_cast<sockaddr_in6*>(&addr);
    a->sin6_family = AF_INET6;
    a->sin6_port = htons(static_cast<std::uint16_t>(port));
    if (::inet_pton(AF_INET6, host.c_str(), &a->sin6_addr) != 1) return UniqueFd();
    len = sizeof *a;
  } else {
    auto* a = reinterpret_cast<sockaddr_in*>(&addr);
    a->sin_family = AF_INET;
    a->sin_port = htons(static_cast<std::uint16_t>(port));
    if (::inet_pton(AF_INET, host.c_str(), &a->sin_addr) != 1) return UniqueFd();
    len = sizeof *a;
  }
  if (::bind(fd.fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(fd.fd, 4) != 0) return UniqueFd();
  return fd;
}

// The kernel's answer by socket diagnostics is the answer of its tables, for every form of
// listener that may or may not receive a connection to 127.0.0.1 or to ::1, and a listener on
// another port is nobody's here.
TEST(OwnerCheck, TheKernelsDiagnosticsAnswerAsItsTables) {
  struct Case {
    const char* listener;
    bool v6_only;
    std::size_t owners_v4;  // listeners of ours counted for a connection to 127.0.0.1
  };
  // An IPv6-only wildcard counts too: neither answer tells it apart, and counting it only refuses more.
  const std::vector<Case> cases = {
      {"127.0.0.1", false, 1},        {"0.0.0.0", false, 1}, {"::", false, 1},
      {"::ffff:127.0.0.1", false, 1}, {"::", true, 1},       {"::1", false, 0},
  };
  const std::vector<uid_t> none;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.listener) + (c.v6_only ? " v6-only" : ""));
    const int port = testing::free_loopback_port();
    UniqueFd fd = listen_on(c.listener, port, c.v6_only);
    ASSERT_GE(fd.fd, 0);
    UniqueFd beside = listen_on("127.0.0.1", testing::free_loopback_port());
    ASSERT_GE(beside.fd, 0);
    const auto owners = listener_owners(loopback(port));
    EXPECT_EQ(owners, listener_owners(loopback(port), SocketTables{}));
    EXPECT_EQ(owners, std::vector<uid_t>(c.owners_v4, ::geteuid()));
    const ListenAddress v6{"::1", true, static_cast<std::uint16_t>(port)};
    EXPECT_EQ(listener_owners(v6), listener_owners(v6, SocketTables{}));
    fd.reset();
    EXPECT_EQ(listener_owners(loopback(port)), none);
  }
}

TEST(OwnerCheck, OurOwnListenerPassesAndAnAddressNobodyHoldsFallsBackToTheSocket) {
  testing::TempDir run;
  ::setenv("OSTREL_RUN_DIR", run.path.c_str(), 1);
  const int port = testing::free_loopback_port();
  {
    UniqueFd fd = listen_on_loopback(port);
    ASSERT_GE(fd.fd, 0);
    EXPECT_EQ(listener_ownership(loopback(port)), ListenerOwnership::kOurs);
    EXPECT_TRUE(check_listener_owner(loopback(port)).ok());
    auto ours = resolve_bridge_endpoint("127.0.0.1:" + std::to_string(port));
    ASSERT_TRUE(ours.ok());
    ASSERT_TRUE(ours->tcp);
    EXPECT_EQ(ours->tcp->port, port);
  }
  EXPECT_EQ(listener_ownership(loopback(port)), ListenerOwnership::kNone);
  EXPECT_EQ(check_listener_owner(loopback(port)).error().message,
            "nothing listens on 127.0.0.1:" + std::to_string(port));
  // An entry written by an earlier version, or none at all: the run directory's socket.
  for (std::optional<std::string> configured : {std::optional<std::string>("127.0.0.1:" + std::to_string(port)),
                                                std::optional<std::string>(" "), std::optional<std::string>()}) {
    auto endpoint = resolve_bridge_endpoint(configured);
    ASSERT_TRUE(endpoint.ok());
    EXPECT_FALSE(endpoint->tcp);
    EXPECT_EQ(endpoint->socket, run.path / "services" / "proposal-bridge.sock");
  }
  EXPECT_EQ(resolve_bridge_endpoint("10.1.2.3:80").error().code, ErrorCode::kInvalidArgument);
  ::unsetenv("OSTREL_RUN_DIR");
}

}  // namespace
}  // namespace ostrel
