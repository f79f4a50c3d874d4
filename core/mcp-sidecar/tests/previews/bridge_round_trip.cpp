// Operation previews end to end: the built sidecar posts to a real bridge on loopback, the test
// plays the app over HTTP with the service token, and the agent must hear the true outcome.
#include <gtest/gtest.h>
#include <httplib.h>

#include <fstream>
#include <future>
#include <thread>

#include "ostrel/common/testing/foreign_listener.h"
#include "ostrel/common/testing/ports.h"
#include "ostrel/common/testing/temp_dir.h"
#include "previews/operation_previews.h"
#include "proposals/bridge_server.h"
#include "support/sidecar.h"
#include "tools/catalogue.h"

namespace ostrel::mcp_sidecar::previews {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;
using gateway::proposals::HandshakeStore;
using gateway::proposals::ProposalBridge;

constexpr char kToken[] = "feedfacefeedfacefeedfacefeedface";

tools::ToolKind kind(const char* name) { return *tools::tool_from_name(name); }

json payload_of(const json& result) { return json::parse(result["content"][0]["text"].get<std::string>()); }

BridgeEndpoint on_tcp(const ListenAddress& address) { return BridgeEndpoint{address, {}}; }

TEST(PreviewBody, ArgumentsAreReadByTypeWithTheirDefaults) {
  const json none = nullptr;
  EXPECT_EQ(preview_body(kind("operation.preview.merge"), none, "id", "t"), (json{{"agentId", "external-mcp-sidecar"},
                                                                                  {"previewId", "id"},
                                                                                  {"reason", ""},
                                                                                  {"repoPath", ""},
                                                                                  {"requestedAt", "t"},
                                                                                  {"sourceRef", ""},
                                                                                  {"strategy", "merge"},
                                                                                  {"targetRef", ""}}));
  auto rebase = preview_body(kind("operation.preview.rebase"),
                             json{{"currentRef", ""}, {"interactive", "yes"}, {"repoPath", 5}}, "id", "t");
  EXPECT_EQ(rebase["currentRef"], "");
  EXPECT_EQ(rebase["interactive"], false);
  EXPECT_EQ(rebase["repoPath"], "");
  EXPECT_EQ(rebase["operationType"], "rebase");
  auto discard =
      preview_body(kind("operation.preview.discard"), json{{"paths", json::array({"a", 1, nullptr, "b"})}}, "id", "t");
  EXPECT_EQ(discard["paths"], json::array({"a", "b"}));
  auto plan = preview_body(kind("operation.preview.plan"), json{{"steps", {{"x", 1}}}}, "id", "t");
  EXPECT_EQ(plan["steps"], (json{{"x", 1}}));
  EXPECT_EQ(preview_body(kind("operation.preview.plan"), json::object(), "id", "t")["steps"], json::array());
  EXPECT_NE(new_preview_id(), new_preview_id());
  EXPECT_EQ(new_preview_id().size(), 36u);
  EXPECT_EQ(requested_at_now().size(), 24u);
}

// A bridge on 127.0.0.1:0 and an app that decides on what it lists.
class RoundTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = ProposalBridge::start(store_, ListenAddress{"127.0.0.1", false, 0}, kToken);
    ASSERT_TRUE(started.ok()) << started.error().message;
    bridge_ = std::move(started).value();
    bridge_text_ = bridge_->address().text();
    app_ = std::make_unique<httplib::Client>("127.0.0.1", bridge_->address().port);
    app_->set_default_headers({{"X-Ostrel-Token", kToken}});
    // The sidecar finds the gateway's token in the run directory.
    std::filesystem::create_directories(run_dir_.path / "security");
    std::ofstream(run_dir_.path / "security" / "service_token") << kToken;
    // As our programs leave it: a token file others can read is refused.
    std::filesystem::permissions(run_dir_.path / "security" / "service_token",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  }

  // Waits for the one pending proposal the sidecar made and returns its id.
  std::string pending_id() {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
      auto res = app_->Get("/v1/internal/mcp/pending");
      if (res && res->status == 200) {
        auto list = json::parse(res->body)["pending"];
        if (!list.empty()) return list[0]["previewId"];
      }
      std::this_thread::sleep_for(20ms);
    }
    ADD_FAILURE() << "no proposal arrived";
    return "";
  }
  int decide(const std::string& verb, const std::string& id, const std::string& body) {
    auto res = app_->Post(("/v1/internal/mcp/" + verb + "/" + id).c_str(), body, "application/json");
    return res ? res->status : -1;
  }

  // Runs the built sidecar with one tools/call; the answer's tool result.
  // With `configured` false the sidecar gets only the run directory, as the application's entry
  // writes it when no bridge address is configured.
  std::future<json> call_sidecar(const std::string& tool, const json& arguments, bool configured = true) {
    return std::async(std::launch::async, [this, tool, arguments, configured] {
      json request = {{"jsonrpc", "2.0"},
                      {"id", 1},
                      {"method", "tools/call"},
                      {"params", {{"name", tool}, {"arguments", arguments}}}};
      std::map<std::string, std::string> env = {{"OSTREL_RUN_DIR", run_dir_.path.string()},
                                                {"OSTREL_MCP_AUDIT_DISABLED", "1"}};
      if (configured) env["OSTREL_MCP_HANDSHAKE_ADDR"] = "http://" + bridge_text_ + "/";
      auto run = testing::run_sidecar({{}, env, request.dump() + "\n"});
      auto answers = testing::answer_lines(run.out);
      if (answers.empty()) ADD_FAILURE() << "no answer: " << run.err;
      return answers.empty() ? json() : answers[0]["result"];
    });
  }

  ostrel::testing::TempDir run_dir_;
  HandshakeStore store_;
  std::unique_ptr<ProposalBridge> bridge_;
  std::string bridge_text_;  // the TCP bridge's address, also once it is gone
  std::unique_ptr<httplib::Client> app_;
};

TEST_F(RoundTrip, ApprovalThenCompletionAnswersTheAppsResultEvenWhenCompletionComesLater) {
  auto answer =
      call_sidecar("operation.preview.merge", {{"repoPath", "/r"}, {"sourceRef", "feature"}, {"targetRef", "main"}});
  const std::string id = pending_id();
  ASSERT_EQ(decide("approve", id, "{}"), 200);
  // An approval alone is not the outcome: the sidecar keeps polling while the app carries it out.
  std::this_thread::sleep_for(3s);
  ASSERT_EQ(decide("complete", id, R"({"success": true, "result": {"message": "Merged feature into main"}})"), 200);
  json result = answer.get();
  ASSERT_TRUE(result.is_object());
  EXPECT_EQ(result["isError"], false);
  json payload = payload_of(result);
  EXPECT_EQ(payload["status"], "completed");
  EXPECT_EQ(payload["tool"], "operation.preview.merge");
  EXPECT_EQ(payload["previewId"], id);
  EXPECT_EQ(payload["data"]["result"], (json{{"message", "Merged feature into main"}}));
  EXPECT_EQ(store_.size(), 1u);
}

TEST_F(RoundTrip, ARejectionReachesTheAgentAs10004) {
  auto answer = call_sidecar("operation.preview.discard", {{"repoPath", "/r"}, {"paths", {"a.txt"}}});
  ASSERT_EQ(decide("reject", pending_id(), R"({"reason": ""})"), 200);
  json result = answer.get();
  EXPECT_EQ(result["isError"], true);
  json payload = payload_of(result);
  EXPECT_EQ(payload["error"]["code"], 10004);
  EXPECT_EQ(payload["error"]["message"], "User rejected the discard preview inside Ostrel.");
  EXPECT_EQ(payload["error"]["data"]["statusBody"]["rejectionReason"], "");
}

TEST_F(RoundTrip, WithoutAConfiguredAddressTheRunDirectorysSocketIsReached) {
  auto on_socket = ProposalBridge::start_on_socket(store_, run_dir_.path / "services" / "proposal-bridge.sock", kToken);
  ASSERT_TRUE(on_socket.ok()) << on_socket.error().message;
  auto answer = call_sidecar("operation.preview.discard", {{"repoPath", "/r"}, {"paths", {"a.txt"}}}, false);
  ASSERT_EQ(decide("reject", pending_id(), R"({"reason": "no"})"), 200);
  EXPECT_EQ(payload_of(answer.get())["error"]["code"], 10004);
  // A host entry naming an address where nothing of ours listens (earlier versions wrote the
  // fixed port): the socket too.
  app_.reset();
  bridge_.reset();
  auto again = call_sidecar("operation.preview.discard", {{"repoPath", "/r"}, {"paths", {"b.txt"}}}, true);
  std::vector<gateway::proposals::AgentOperationProposal> listed;
  for (int i = 0; i < 500 && listed.empty(); ++i, std::this_thread::sleep_for(20ms)) listed = store_.list_pending();
  ASSERT_EQ(listed.size(), 1u);
  (void)store_.reject(listed[0].preview_id, std::string("no"));
  EXPECT_EQ(payload_of(again.get())["error"]["code"], 10004);
  // No bridge at all: the agent hears "not connected".
  on_socket->reset();
  EXPECT_EQ(payload_of(call_sidecar("operation.preview.discard", {{"repoPath", "/r"}, {"paths", {"a"}}}, true)
                           .get())["error"]["code"],
            10003);
}

TEST_F(RoundTrip, ABridgeThatRefusesOrCannotBeReachedGives10003) {
  // The bridge refuses an empty plan: nothing is stored and the agent hears "not connected".
  json result = call_sidecar("operation.preview.plan", {{"repoPath", "/r"}}).get();
  EXPECT_EQ(payload_of(result)["error"]["code"], 10003);
  EXPECT_EQ(store_.size(), 0u);
  // A wrong token, an address off loopback or nothing listening: no outcome.
  const json args = {{"repoPath", "/r"}, {"targetRef", "HEAD~1"}};
  PreviewTiming quick{50ms, 500ms, 200ms};
  EXPECT_FALSE(
      dispatch_operation_preview(kind("operation.preview.reset"), on_tcp(bridge_->address()), args, "wrong", quick));
  EXPECT_FALSE(resolve_bridge_endpoint("10.1.2.3:" + std::to_string(bridge_->address().port)).ok());
  EXPECT_FALSE(dispatch_operation_preview(kind("operation.preview.reset"), on_tcp(ListenAddress{"127.0.0.1", false, 1}),
                                          args, kToken, quick));
  EXPECT_EQ(store_.size(), 0u);
}

TEST_F(RoundTrip, NoDecisionInTimeTellsTheAgentTheProposalIsStillOpen) {
  PreviewTiming quick{100ms, 1500ms, 500ms};
  auto result = dispatch_operation_preview(kind("operation.preview.reset"), on_tcp(bridge_->address()),
                                           {{"repoPath", "/r"}, {"targetRef", "HEAD~1"}}, kToken, quick);
  ASSERT_TRUE(result);
  json payload = payload_of(*result);
  EXPECT_EQ(payload["error"]["code"], 10004);
  EXPECT_EQ(payload["status"], "pending");
  EXPECT_NE(payload["error"]["message"].get<std::string>().find("Do not propose it again"), std::string::npos);
  const std::string id = payload["previewId"];
  EXPECT_EQ(store_.size(), 1u);
  EXPECT_EQ(json::parse(app_->Get(("/v1/mcp/operation/status/" + id).c_str())->body)["status"], "pending");

  // Approved but never completed: the agent hears that it is being carried out.
  auto approved = std::async(std::launch::async, [&] {
    return dispatch_operation_preview(kind("operation.preview.rebase"), on_tcp(bridge_->address()),
                                      {{"ontoRef", "main"}}, kToken, quick);
  });
  std::string second;
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (second.empty() && std::chrono::steady_clock::now() < deadline) {
    auto list = json::parse(app_->Get("/v1/internal/mcp/pending")->body)["pending"];
    for (const auto& p : list) {
      if (p["previewId"] != id) second = p["previewId"];
    }
  }
  ASSERT_EQ(decide("approve", second, "{}"), 200);
  auto still = approved.get();
  ASSERT_TRUE(still);
  EXPECT_EQ(payload_of(*still)["status"], "approved");
  EXPECT_EQ(payload_of(*still)["error"]["code"], 10004);
}

// The gateway ends while a preview is pending and another user binds the freed port: the polls
// that follow are refused on connecting, and not one byte (nor the token) reaches that user.
TEST_F(RoundTrip, AFreedPortTakenBetweenTwoPollsIsRefused) {
  if (!ostrel::testing::ForeignListener::possible()) GTEST_SKIP() << "needs root to take a second uid";
  const ListenAddress address = bridge_->address();
  PreviewTiming timing{200ms, 12000ms, 500ms};
  auto outcome = std::async(std::launch::async, [&] {
    return dispatch_operation_preview(kind("operation.preview.reset"), on_tcp(address),
                                      {{"repoPath", "/r"}, {"targetRef", "HEAD~1"}, {"mode", "hard"}}, kToken, timing);
  });
  pending_id();
  app_.reset();
  bridge_.reset();
  ostrel::testing::ForeignListener other("0.0.0.0", address.port);
  ASSERT_TRUE(other.bound());
  // Two polls reach the port after it changed hands.
  EXPECT_TRUE(other.wait_for_connections(2, 11000));
  auto result = outcome.get();
  other.stop();
  EXPECT_EQ(other.bytes(), 0) << "polls reached another user's listener";
  // The agent is told the proposal is still open (or, when no poll came back before the gateway
  // ended, that the app is not connected), never that anything completed.
  if (result) { EXPECT_EQ(payload_of(*result)["status"], "pending"); }
}

}  // namespace
}  // namespace ostrel::mcp_sidecar::previews
