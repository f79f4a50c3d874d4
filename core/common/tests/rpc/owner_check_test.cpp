// The owner check of every client that sends the service token over TCP, against a listener of a
// real second user on each address form that receives connections to 127.0.0.1.
#include <gtest/gtest.h>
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
