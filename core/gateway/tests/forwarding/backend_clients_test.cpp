// Backend addresses and connecting with retries.
#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <thread>

#include "test_area.h"
#include "forwarding/backend_clients.h"
#include "ostrel/common/endpoints.h"
#include "ostrel/common/run_dir.h"
#include "ostrel/common/rpc/servers.h"
#include "ostrel/common/testing/backend_server.h"
#include "ostrel/common/testing/ports.h"
#include "support/harness.h"

namespace ostrel::gateway::test {
namespace {

using namespace forwarding;

using namespace std::chrono_literals;

// Checks how a backend address is chosen and judged, and how connect_with_retry ends for an empty
// address, a closed port and a server that starts late. The address tests compare exact texts, and
// the connecting tests use loopback ports that were free a moment before. This constant is
// initialised before main runs the tests, so the token variable is handed over ahead of them.
const auto kClientsTokenSet = ostrel::test_area::set_folder_variables({{"OSTREL_SERVICE_TOKEN", "clients-test-token"}});

TEST(Clients, EndpointUriChecks) {
  struct Case {
    std::string address, error;
  };
  // An empty error means the address is accepted, which includes a bare host and port without a
  // scheme. The rest pin the exact wording of each refusal.
  for (const Case& c : std::vector<Case>{{"http://127.0.0.1:60051", ""},
                                         {"127.0.0.1:60058", ""},
                                         {"http://[::1]:6000", ""},
                                         {"", "empty string"},
                                         {"http://", "invalid authority"},
                                         {"http://127.0.0.1 :1", "invalid uri character"},
                                         {"1http://h:1", "invalid scheme"}}) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(endpoint_uri_error(c.address), c.error);
  }
}

TEST(Clients, AddressVariables) {
  const std::string private_socket = "unix:" + (run_dir_path().value() / "services" / "ai-engine.sock").string();
  ::unsetenv("OSTREL_AI_ADDR");
  EXPECT_EQ(client_address_from_env(kAiEngineEndpoint), private_socket);
  EXPECT_EQ(endpoint_uri_error(private_socket), "");
  ::setenv("OSTREL_AI_ADDR", "", 1);
  // A variable that is set but empty is returned as it is, not replaced by the default socket; the
  // next test shows that connecting to such an address fails.
  EXPECT_EQ(client_address_from_env(kAiEngineEndpoint), "");
  ::setenv("OSTREL_AI_ADDR", "\xff", 1);
  // The byte 0xff cannot occur in UTF-8 text, and such a value gives the same result as an unset
  // variable.
  EXPECT_EQ(client_address_from_env(kAiEngineEndpoint), private_socket);
  ::unsetenv("OSTREL_AI_ADDR");
}

TEST(Clients, InvalidAddressFails) {
  auto connected = connect_with_retry("");
  ASSERT_FALSE(connected.ok()) << "connected to an empty address";
  // The text after the colon is the one endpoint_uri_error gives for the empty address.
  EXPECT_EQ(connected.error().message, "invalid endpoint URI: empty string");
}

TEST(Clients, UnreachableBackendFailsAfterTheRetries) {
  const std::string address = "http://127.0.0.1:" + std::to_string(::ostrel::testing::free_loopback_port());
  auto connected = connect_with_retry(address, RetryTiming{3, 500ms, 10ms, 20ms});
  ASSERT_FALSE(connected.ok()) << "connected to a closed port";
  const std::string prefix = "failed to connect after retries: ";
  EXPECT_EQ(connected.error().message.rfind(prefix, 0), 0u) << connected.error().message;
  // Longer than the prefix alone, so the message also has to carry a cause.
  EXPECT_GT(connected.error().message.size(), prefix.size());
}

TEST(Clients, BackendThatStartsLateIsConnected) {
  const int port = ::ostrel::testing::free_loopback_port();
  // The generated base class answers its methods with UNIMPLEMENTED, which is enough here because
  // only the connection is tested. It is declared before the server so that it outlives it.
  gitclient::v1::SystemService::Service unimplemented;
  // Nothing listens for the first 400 ms, so early attempts meet a closed port and only a later
  // one can succeed.
  auto late = std::async(std::launch::async, [&] {
    std::this_thread::sleep_for(400ms);
    return ostrel::testing::serve_backend("127.0.0.1:" + std::to_string(port), {&unimplemented});
  });
  auto channel = connect_with_retry("http://127.0.0.1:" + std::to_string(port), RetryTiming{10, 2000ms, 50ms, 200ms});
  ASSERT_TRUE(channel.ok()) << channel.error().message;
  // Passing false only reads the state and starts no connection, so the channel must already have
  // been ready when connect_with_retry returned it.
  EXPECT_EQ((*channel)->GetState(false), GRPC_CHANNEL_READY);
  // get waits for the task and hands over the running server, which is then shut down before the
  // service object goes away.
  late.get()->Shutdown();
}

}  // namespace
}  // namespace ostrel::gateway::test
