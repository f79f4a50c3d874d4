// The proposal commands against the gateway's real proposal bridge: an agent's proposal is
// listed, approved, completed or rejected; ids that look like paths stay one segment.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <ctime>
#include <mutex>
#include <thread>
#include <fstream>

#include "commands/agents/proposal_bridge.h"
#include "ostrel/common/testing/ports.h"
#include "support/session.h"

namespace ostrel::desktop::test {
namespace {

namespace fs = std::filesystem;
using commands::Json;

// Formats the current time in UTC, which is why gmtime goes with the literal Z. The result is 20
// characters, so with its terminating null it fits the 32-byte buffer.
std::string now_rfc3339() {
  std::time_t t = std::time(nullptr);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&t));
  return buf;
}

class AgentProposals : public SessionSuite {
 protected:
  // The port is chosen before the session exists because the stack's environment must already name
  // it when the gateway starts. The tests of this suite share the session, so a proposal one test
  // leaves pending is visible to the next.
  static void SetUpTestSuite() {
    port = ostrel::testing::free_loopback_port();
    session = std::make_unique<Session>([](BundleStack& stack) {
      stack.env["OSTREL_MCP_HANDSHAKE_ADDR"] = "127.0.0.1:" + std::to_string(port);
      stack.env["OSTREL_DISABLE_MCP_HANDSHAKE"] = std::nullopt;
    });
    // Any gateway command starts the stack, and with it the bridge.
    session->open(session->make_repo("r", {{"a", "a\n"}}));
  }
  // Static because SetUpTestSuite runs without a test object; propose() posts to the same port the
  // gateway was given.
  static int port;

  // An agent's proposal, posted the way the sidecar posts it.
  static void propose(const std::string& id) {
    // The token comes from the stack's own run directory, so the gateway must be running before
    // the first call. Reading with >> stops at white space, which keeps a trailing line break out
    // of the header.
    std::ifstream in(session->stack().run / "security" / "service_token");
    std::string token;
    in >> token;
    // This client talks to the bridge directly and not through Session::call, so the proposal
    // arrives from outside the application, as an agent's would.
    httplib::Client client("127.0.0.1", port);
    client.set_default_headers({{"X-Ostrel-Token", token}});
    // previewId is the key that the approve, complete and reject commands use later.
    Json body = {{"previewId", id},     {"agentId", "external-mcp-sidecar"}, {"repoPath", "/r"},
                 {"reason", "why"},     {"requestedAt", now_rfc3339()},      {"sourceRef", "feature"},
                 {"targetRef", "main"}, {"operationType", "merge"}};
    auto res = client.Post("/v1/mcp/operation/preview/merge", body.dump(), "application/json");
    // The result is empty when no HTTP response came at all, so it must be checked before the
    // status is read.
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 202) << res->body;
  }
  // Asks through the application's command, not the bridge, so the whole reading path is covered.
  // EXPECT is used because ASSERT needs a function returning void; after a failed call the list is
  // empty and the failure is already recorded.
  static std::vector<std::string> pending_ids() {
    Reply r = session->call("mcp_pending_agent_proposals", Json::object());
    EXPECT_TRUE(r.ok()) << *r.error;
    std::vector<std::string> ids;
    if (r.ok())
      for (const auto& p : r.result) ids.push_back(p["previewId"]);
    return ids;
  }
};
int AgentProposals::port = 0;

// Takes p-1 through complete (409), approve, approve again (409) and complete, then rejects p-2.
// Both must be gone at the end, since the next test expects its own proposal alone in the shared
// session.
TEST_F(AgentProposals, ApproveCompleteAndRejectAgainstTheBridge) {
  Session& s = *session;
  propose("p-1");
  propose("p-2");
  EXPECT_THAT(pending_ids(), ::testing::UnorderedElementsAre("p-1", "p-2"));

  // Completing before approval is a conflict at the bridge.
  Reply early =
      s.call("mcp_complete_agent_proposal", Json{{"previewId", "p-1"}, {"result", {{"status", "completed"}}}});
  ASSERT_FALSE(early.ok());
  // HTTP 409 reaches the page as the code Aborted, with a message built from the command's name
  // and the status line.
  EXPECT_EQ(early.code, "Aborted");
  EXPECT_EQ(early.message, "mcp_complete_agent_proposal returned HTTP 409 Conflict");

  Reply approved = s.call("mcp_approve_agent_proposal", Json{{"previewId", "p-1"}});
  ASSERT_TRUE(approved.ok()) << *approved.error;
  EXPECT_TRUE(approved.result.is_null());
  // Approval is a one-time step: repeating it is a conflict, not a silent success.
  Reply twice = s.call("mcp_approve_agent_proposal", Json{{"previewId", "p-1"}});
  ASSERT_FALSE(twice.ok());
  EXPECT_EQ(twice.code, "Aborted");
  EXPECT_EQ(twice.message, "mcp_approve_agent_proposal returned HTTP 409 Conflict");
  Reply done = s.call("mcp_complete_agent_proposal",
                      Json{{"previewId", "p-1"}, {"result", {{"status", "completed"}, {"message", "ok"}}}});
  ASSERT_TRUE(done.ok()) << *done.error;
  EXPECT_TRUE(done.result.is_null());

  // A null reason is accepted like a missing optional value; the next test shows that a number is
  // refused.
  Reply rejected = s.call("mcp_reject_agent_proposal", Json{{"previewId", "p-2"}, {"reason", nullptr}});
  ASSERT_TRUE(rejected.ok()) << *rejected.error;
  EXPECT_EQ(pending_ids(), std::vector<std::string>{});
}

// Uses a real pending proposal, x, as the target that a badly built path could hit by accident.
TEST_F(AgentProposals, IdsStayOneSegmentAndArgumentsAreCheckedFirst) {
  Session& s = *session;
  propose("x");
  struct Case {
    const char* cmd;
    Json args;
    std::string expected;
  };
  // Encoded as one segment, "../approve/x" becomes "%2E%2E%2Fapprove%2Fx" and "x?y" becomes
  // "x%3Fy", ids the bridge does not know, hence 404. The last two rows name the real x but have
  // bad arguments; completing x unapproved would be a 409, so InvalidArgument shows that the check
  // comes before the bridge's answer.
  const Case cases[] = {
      // Each would reach the proposal "x" or another route if it were not encoded.
      {"mcp_approve_agent_proposal", Json{{"previewId", "../approve/x"}},
       "mcp_approve_agent_proposal returned HTTP 404 Not Found"},
      {"mcp_reject_agent_proposal", Json{{"previewId", "x?y"}},
       "mcp_reject_agent_proposal returned HTTP 404 Not Found"},
      {"mcp_complete_agent_proposal", Json{{"previewId", "x/"}, {"result", nullptr}},
       "mcp_complete_agent_proposal returned HTTP 404 Not Found"},
      {"mcp_approve_agent_proposal", Json{{"previewId", ".."}},
       "mcp_approve_agent_proposal returned HTTP 404 Not Found"},
      {"mcp_reject_agent_proposal", Json{{"previewId", "x"}, {"reason", 5}},
       "invalid args `reason` for command `mcp_reject_agent_proposal`: invalid type: integer `5`, expected a string"},
      {"mcp_complete_agent_proposal", Json{{"previewId", "x"}},
       "invalid args `result` for command `mcp_complete_agent_proposal`: command mcp_complete_agent_proposal missing required key result"},
  };
  for (const auto& c : cases) {
    Reply r = s.call(c.cmd, c.args);
    ASSERT_FALSE(r.ok()) << c.args.dump();
    // The expected code follows from the message: argument errors start with "invalid args", and
    // the remaining rows are the bridge's 404.
    EXPECT_EQ(r.code, c.expected.starts_with("invalid args") ? "InvalidArgument" : "NotFound") << c.args.dump();
    EXPECT_EQ(r.message, c.expected);
  }
  // x is still listed, so neither reject row took effect on it.
  EXPECT_EQ(pending_ids(), std::vector<std::string>{"x"});
}

// With no bridge address configured, the application finds its own gateway's bridge (on the run
// directory's private socket) while another program holds the port an older build used by
// default; that listener never receives a byte.
TEST(AgentProposalBridgeAddress, TheOwnBridgeIsReachedAndADefaultPortSquatterGetsNothing) {
  // Non-blocking, so that the accept at the end returns at once when nobody has connected; a
  // blocking socket would hang the test in the good case. Close-on-exec keeps programs started by
  // the session from inheriting the listener.
  int squatter = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(59647);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Binding fails if something else on the machine has the port. The test then still checks that
  // the own bridge is found, and skips the check on the squatter. Once listening, the kernel
  // queues connections without an accept, so a later look still finds them.
  const bool held =
      ::bind(squatter, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(squatter, 8) == 0;
  {
    // The inner scope ends the session before the squatter's queue is examined, so connections
    // made during shutdown would be noticed too.
    Session s([](BundleStack& stack) {
      stack.env["OSTREL_MCP_HANDSHAKE_ADDR"] = std::nullopt;
      stack.env["OSTREL_DISABLE_MCP_HANDSHAKE"] = std::nullopt;
    });
    s.open(s.make_repo("r", {{"a", "a\n"}}));
    // Declared outside the polling lambda so that the last reply is still there for the failure
    // text and the final check.
    Reply r;
    // The gateway starts the bridge just before its own socket opens.
    ASSERT_TRUE(wait_until(
        [&] {
          r = s.call("mcp_pending_agent_proposals", Json::object());
          return r.ok();
        },
        std::chrono::seconds(20)))
        << r.error.value_or("");
    EXPECT_EQ(r.result, Json::array());
  }
  // A negative result means the queue is empty: nothing connected during the session's life.
  if (held) { EXPECT_LT(::accept4(squatter, nullptr, nullptr, SOCK_CLOEXEC), 0) << "the squatter was reached"; }
  ::close(squatter);
}

// The bridge's reply as a peer writes it, from a loopback server standing in for the bridge: the
// reply goes through the reader's bounds before the page sees any of it.
TEST(AgentProposalBridgeReply, RepliesWithinTheReadersBounds) {
  httplib::Server peer;
  std::string body;
  // Guards body, which the test thread replaces while the server's handler reads it on another
  // thread.
  std::mutex mu;
  peer.Get("/v1/internal/mcp/pending", [&](const httplib::Request&, httplib::Response& res) {
    std::lock_guard lock(mu);
    res.set_content(body, "application/json");
  });
  // Binding comes first because the session needs the port number in its environment; the thread
  // started below then serves on the socket already bound.
  const int port = peer.bind_to_any_port("127.0.0.1");
  ASSERT_GT(port, 0);
  // Stopped and joined however the test ends.
  struct Serving {
    httplib::Server& server;
    std::thread thread;
    // stop() makes the listening call return so that join() can finish; destroying a thread that
    // is still joinable would end the process. Declared after peer, body and mu, this object is
    // destroyed before them.
    ~Serving() {
      server.stop();
      thread.join();
    }
  } serving{peer, std::thread([&] { peer.listen_after_bind(); })};
  {
    Session s(
        [&](BundleStack& stack) { stack.env["OSTREL_MCP_HANDSHAKE_ADDR"] = "127.0.0.1:" + std::to_string(port); });
    const std::string prefix = "mcp_pending_agent_proposals invalid JSON: ";
    struct Case {
      const char* name;
      std::string reply;
      std::string error_start;  // empty: read
      Json result;
    };
    // The column follows from the depth limit: {"pending": is 11 characters and its brace is level
    // 1, so the 256th square bracket opens level 257 at column 11 + 256 = 267. The byte ff never
    // occurs in UTF-8, and c0 af is a two-byte spelling of "/", which UTF-8 forbids.
    const Case cases[] = {
        {"a repeated key keeps its last value", R"({"pending":[{"previewId":"a"}],"pending":[{"previewId":"b"}]})", "",
         Json::array({Json{{"previewId", "b"}}})},
        {"nested 100k deep", R"({"pending":)" + std::string(100000, '[') + std::string(100000, ']') + "}",
         prefix + "nesting deeper than 256 levels at line 1, column 267", nullptr},
        {"bad UTF-8", "{\"pending\":[\"\xff\"]}", prefix + "parse error at line 1", nullptr},
        {"over-long UTF-8", "{\"pending\":[\"\xc0\xaf\"]}", prefix + "parse error at line 1", nullptr},
        {"cut short", R"({"pending":[)", prefix + "parse error at line 1", nullptr},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      {
        // The lock must be released before the call below: the handler needs it to answer, and the
        // call waits for that answer.
        std::lock_guard lock(mu);
        body = c.reply;
      }
      Reply r = s.call("mcp_pending_agent_proposals", Json::object());
      if (c.error_start.empty()) {
        ASSERT_TRUE(r.ok()) << *r.error;
        EXPECT_EQ(r.result, c.result);
      } else {
        ASSERT_FALSE(r.ok());
        // rfind with position 0 matches only at the start, so this is a prefix test; the parser's
        // further detail is left open.
        EXPECT_EQ(r.error->rfind(c.error_start, 0), 0u) << *r.error;
      }
    }
  }
}

TEST(AgentProposalBodies, CompletionBodyTable) {
  struct Case {
    Json result;
    Json body;
  };
  // Success needs the exact status "completed": "Completed", null and a plain string all count as
  // failure. A text message goes under "message" on success and "error" on failure. A message of
  // 7, a null restorePoint and the steps list are dropped.
  const Case cases[] = {
      {{{"status", "completed"}, {"message", "ok"}}, {{"success", true}, {"result", {{"message", "ok"}}}}},
      {{{"status", "failed"}, {"message", "Patch content is empty."}},
       {{"success", false}, {"result", {{"error", "Patch content is empty."}}}}},
      {{{"status", "Completed"}}, {{"success", false}, {"result", Json::object()}}},
      {nullptr, {{"success", false}, {"result", Json::object()}}},
      {"done", {{"success", false}, {"result", Json::object()}}},
      {{{"status", "completed"}, {"restorePoint", nullptr}, {"message", 7}},
       {{"success", true}, {"result", Json::object()}}},
      {{{"status", "completed"}, {"restorePoint", {{"operation", "merge"}}}, {"steps", Json::array()}},
       {{"success", true}, {"result", {{"restorePoint", {{"operation", "merge"}}}}}}},
  };
  for (const auto& c : cases) EXPECT_EQ(commands::agents::completion_body(c.result), c.body) << c.result.dump();
}

TEST(AgentProposalBodies, UnwrapBaseUrlAndSegments) {
  using commands::agents::unwrap_mcp_pending_response;
  // The value of "pending" is passed on as it is, even null. An object without that key, or a
  // string, gives an empty list, and a bare array is returned unchanged.
  EXPECT_EQ(unwrap_mcp_pending_response(Json{{"pending", Json::array({1})}}), Json::array({1}));
  EXPECT_EQ(unwrap_mcp_pending_response(Json{{"pending", nullptr}}), Json(nullptr));
  EXPECT_EQ(unwrap_mcp_pending_response(Json::object()), Json::array());
  EXPECT_EQ(unwrap_mcp_pending_response("x"), Json::array());
  EXPECT_EQ(unwrap_mcp_pending_response(Json::array({2})), Json::array({2}));
  // Dots are encoded too, so ".." cannot act as a parent folder in the path; é becomes its two
  // UTF-8 bytes, C3 and A9.
  EXPECT_EQ(commands::agents::encode_path_segment("a/b?c#d e..é"), "a%2Fb%3Fc%23d%20e%2E%2E%C3%A9");

  struct Case {
    const char* value;
    std::optional<std::string> base;
  };
  const Case cases[] = {{nullptr, std::nullopt},
                        {"   ", std::nullopt},
                        {"https://127.0.0.1:9000//", "https://127.0.0.1:9000"},
                        {"127.0.0.1:7000/", "http://127.0.0.1:7000"},
                        {" 127.0.0.1:1", "http:// 127.0.0.1:1"}};
  for (const auto& c : cases) {
    // The environment belongs to the whole process, so each row overwrites or removes what the row
    // before it set, and the variable is removed after the loop.
    if (c.value) ::setenv("OSTREL_MCP_HANDSHAKE_ADDR", c.value, 1);
    else ::unsetenv("OSTREL_MCP_HANDSHAKE_ADDR");
    EXPECT_EQ(commands::agents::mcp_handshake_base_url(), c.base);
  }
  ::unsetenv("OSTREL_MCP_HANDSHAKE_ADDR");
}

}  // namespace
}  // namespace ostrel::desktop::test
