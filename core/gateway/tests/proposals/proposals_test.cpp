// The proposal bridge through real HTTP on loopback: the store's states and expiry under an
// injected clock, the exact refusals of preview bodies, the decision routes and the access checks.
#include <gtest/gtest.h>
#include <httplib.h>

#include <map>
#include <memory>
#include <string>

#include "proposals/bridge_server.h"
#include "proposals/request_bodies.h"
#include "proposals/store.h"
#include "ostrel/common/atomic_file.h"
#include "ostrel/common/testing/ports.h"
#include "ostrel/common/testing/test_time.h"
#include "support/harness.h"

namespace ostrel::gateway::proposals {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// Drives proposals from preview through approval or rejection to completion, first by direct calls
// on the store and then as JSON requests to the bridge. The store tests unwrap results with
// stored() or turn them into text with refused(), and move time by hand through FakeClock. The
// fixture starts a bridge over a store that the test can still inspect, so a response can be
// compared with what was really kept. The last test runs the gateway as a separate process, where
// the fake clock has no influence. This token is given both to the bridge and to the clients that
// should be let in.
constexpr char kToken[] = "0123456789abcdef";

// parse_instant returns either an Instant or an error text; std::get throws on the text, so a
// mistyped literal stops the test instead of yielding some other time.
Instant at(const std::string& text) { return std::get<Instant>(parse_instant(text)); }

// Starts at the same instant that body_of() writes as requestedAt, so a proposal posted before any
// advance() expires at 10:05:00Z. The store sees later advances through clock(), which hands out a
// reference to the member, so a FakeClock has to be declared before the store that uses it.
struct FakeClock {
  ostrel::testing::TestTime time;
  FakeClock() { time.set_wall(at("2025-03-01T10:00:00Z")); }
  const TimeSource& clock() const { return time; }
  Instant now() const { return std::chrono::time_point_cast<std::chrono::nanoseconds>(time.wall_now()); }
  void advance(std::chrono::nanoseconds by) { time.advance(by); }
};

ProposalHeader header(const std::string& id, Instant requested) { return {id, "agent", "/repo", "why", requested}; }

// Unwraps a result that should have succeeded. The expectation is not fatal: on a refusal it
// records the error text, and std::get then throws, which ends the test before a caller can use a
// proposal that does not exist.
AgentOperationProposal stored(StoreResult<AgentOperationProposal> result) {
  EXPECT_TRUE(std::holds_alternative<AgentOperationProposal>(result))
      << (std::holds_alternative<StoreError>(result) ? error_text(std::get<StoreError>(result)) : "");
  return std::get<AgentOperationProposal>(result);
}

// Folds status and message into one string such as "409 previewId already exists", so one
// comparison checks both. An unexpected success gives "accepted", which equals none of the
// expected refusals.
std::string refused(StoreResult<AgentOperationProposal> result) {
  if (auto* error = std::get_if<StoreError>(&result))
    return std::to_string(error_status(*error)) + " " + error_text(*error);
  return "accepted";
}

TEST(ProposalStore, ExpiryIsOneLifetimeFromTheRequestButNeverInThePastOrBeyondNow) {
  FakeClock clock;
  HandshakeStore store(clock.clock());
  const Instant now = clock.now();
  // Offsets are relative to now and the lifetime is 300 s. A request 60 s old keeps 240 s. One 300
  // s old would expire exactly now, which already counts as past, so it gets a full 300 s from
  // now, as does one 600 s old. A request dated 3600 s ahead would reach 3900 s and is cut to 300
  // s.
  struct Case {
    const char* id;
    std::chrono::seconds requested_offset;
    std::chrono::seconds expected_offset;
  } cases[] = {
      {"ten minutes late", -600s, 300s}, {"exactly a lifetime late", -300s, 300s}, {"now", 0s, 300s},
      {"a minute late", -60s, 240s},     {"in the future", 3600s, 300s},
  };
  for (const auto& c : cases) {
    // The cases share one store, so their ids must differ, or the second insert would be refused
    // as a known id.
    auto p = stored(store.insert_pending_typed(header(c.id, now + c.requested_offset), MergeOperation{"a", "b"}));
    EXPECT_EQ(p.expires_at, now + c.expected_offset) << c.id;
    // Only the expiry is adjusted; the time the agent claimed is kept as it was sent, even when it
    // lies in the future.
    EXPECT_EQ(p.requested_at, now + c.requested_offset) << c.id;
  }
}

TEST(ProposalStore, DecisionsFollowTheStateTable) {
  FakeClock clock;
  HandshakeStore store(clock.clock());
  const Instant now = clock.now();
  stored(store.insert_pending_typed(header("p", now), MergeOperation{"a", "b"}));
  // Completing needs an earlier approval. The status read that follows shows that the refused call
  // left the proposal Pending and so still open to a decision.
  EXPECT_EQ(refused(store.complete("p", true, json{{"x", 1}})), "409 cannot complete a proposal in status Pending");
  EXPECT_EQ(stored(store.status("p")).status, ProposalStatus::Pending);
  auto approved = stored(store.approve("p", std::nullopt));
  EXPECT_EQ(approved.status, ProposalStatus::Approved);
  // Approving with nullopt leaves overrides empty rather than storing some default object.
  EXPECT_FALSE(approved.overrides);
  EXPECT_EQ(refused(store.approve("p", std::nullopt)), "409 cannot approve a proposal in status Approved");
  // Once approved the app may be carrying it out: a late reject must not tell the agent "rejected".
  EXPECT_EQ(refused(store.reject("p", "late")), "409 cannot reject a proposal in status Approved");
  // An approved proposal never expires.
  clock.advance(3600s);
  // An hour is twelve lifetimes, yet the completion is accepted. The false flag selects Failed,
  // and the result is kept for failures too, so the agent can read what went wrong.
  auto failed = stored(store.complete("p", false, json{{"error", "conflict"}}));
  EXPECT_EQ(failed.status, ProposalStatus::Failed);
  EXPECT_EQ(*failed.result, (json{{"error", "conflict"}}));
  EXPECT_EQ(refused(store.approve("missing", std::nullopt)), "404 previewId not found");

  stored(store.insert_pending_typed(header("q", clock.now()), ResetOperation{"HEAD~1"}));
  clock.advance(300s);  // exactly at expiresAt
  // The expiry instant itself is already too late: at exactly 300 s approve answers with Expired,
  // not Pending. No status call comes in between, so approve has to take the clock into account
  // itself.
  EXPECT_EQ(refused(store.approve("q", std::nullopt)), "409 cannot approve a proposal in status Expired");
  EXPECT_EQ(stored(store.status("q")).status, ProposalStatus::Expired);
}

TEST(ProposalStore, KnownIdsAreRefusedSettledProposalsGoAfterTenMinutesAndTheTableIsBounded) {
  FakeClock clock;
  HandshakeStore store(clock.clock());
  stored(store.insert_pending_typed(header("p", clock.now()), MergeOperation{"a", "b"}));
  stored(store.approve("p", json{{"k", "v"}}));
  // The second insert carries a different operation under the same id. The checks below make sure
  // the approved merge was neither replaced nor set back to Pending, since otherwise a decision
  // made for one operation could be applied to another.
  EXPECT_EQ(refused(store.insert_pending_typed(header("p", clock.now()), PatchOperation{"diff"})),
            "409 previewId already exists");
  auto kept = stored(store.status("p"));
  EXPECT_EQ(kept.status, ProposalStatus::Approved);
  EXPECT_EQ(operation_type(kept.operation), "merge");

  stored(store.complete("p", true, std::nullopt));
  // Retention counts from the completion, and the lifetime no longer matters: after 599 s, well
  // past the 300 s expiry, the proposal still reads Completed. One more second reaches ten
  // minutes, and the id is then unknown, just like one never seen.
  clock.advance(599s);
  EXPECT_EQ(stored(store.status("p")).status, ProposalStatus::Completed);
  clock.advance(1s);
  EXPECT_EQ(refused(store.status("p")), "404 previewId not found");

  // The table is empty here because "p" has been dropped, so exactly kMaxProposals inserts fit. If
  // a dropped proposal still counted, the last insert of the loop would be refused.
  for (std::size_t i = 0; i < kMaxProposals; ++i) {
    stored(store.insert_pending_typed(header("id" + std::to_string(i), clock.now()), DiscardOperation{}));
  }
  EXPECT_EQ(refused(store.insert_pending_typed(header("one more", clock.now()), DiscardOperation{})),
            "503 too many proposals");
  // Expired proposals make room again ten minutes after they expired.
  clock.advance(300s + kSettledRetention);
  stored(store.insert_pending_typed(header("one more", clock.now()), DiscardOperation{}));
  // A size of one shows that the old entries were removed, not merely hidden from lookups.
  EXPECT_EQ(store.size(), 1u);
}

TEST(ProposalTimestamps, WrittenWithTheFractionTheyNeedAndReadLeniently) {
  // Fractions come out with no digits or in groups of three: .25 becomes .250, .000001 needs six
  // digits and .123456789 needs nine. The later inputs use a space for the T, lower case, "utc" or
  // a numeric offset and are turned into UTC: 12:15:30 at +0200 and 05:15:30 at -05:00 are both
  // 10:15:30Z.
  EXPECT_EQ(format_instant(at("2025-03-01T10:15:30Z")), "2025-03-01T10:15:30Z");
  EXPECT_EQ(format_instant(at("2025-03-01T10:15:30.25Z")), "2025-03-01T10:15:30.250Z");
  EXPECT_EQ(format_instant(at("2025-03-01T10:15:30.000001Z")), "2025-03-01T10:15:30.000001Z");
  EXPECT_EQ(format_instant(at("2025-03-01T10:15:30.123456789Z")), "2025-03-01T10:15:30.123456789Z");
  EXPECT_EQ(format_instant(at("2025-03-01 12:15:30 +0200")), "2025-03-01T10:15:30Z");
  EXPECT_EQ(format_instant(at("2025-03-01t10:15:30utc")), "2025-03-01T10:15:30Z");
  EXPECT_EQ(format_instant(at("2025-03-01T05:15:30-05:00")), "2025-03-01T10:15:30Z");
  // On failure the variant holds a text, and bridge refusals quote such texts behind the field
  // name, so the wording matters to clients as well. February 30 is well formed but names no real
  // day, hence the range error instead of the one for invalid characters.
  EXPECT_EQ(std::get<std::string>(parse_instant("2025-03-01T10:15")), "premature end of input");
  EXPECT_EQ(std::get<std::string>(parse_instant("2025-03-01X10:15:30Z")), "input contains invalid characters");
  EXPECT_EQ(std::get<std::string>(parse_instant("2025-03-01T10:15:30Zx")), "trailing input");
  EXPECT_EQ(std::get<std::string>(parse_instant("2025-02-30T10:15:30Z")), "input is out of range");
}

// A bridge on 127.0.0.1:0 over a store with a fake clock, and a client playing sidecar and app.
class BridgeTest : public ::testing::Test {
 protected:
  // Port 0 lets the system pick a free port, so the client must be built after the start, from the
  // port the bridge reports. A fatal failure here keeps GoogleTest from running the test body,
  // which would otherwise use a null bridge_.
  void SetUp() override {
    ListenAddress address{"127.0.0.1", false, 0};
    auto started = ProposalBridge::start(store_, address, kToken);
    ASSERT_TRUE(started.ok()) << started.error().message;
    bridge_ = std::move(started).value();
    client_ = std::make_unique<httplib::Client>("127.0.0.1", bridge_->address().port);
    client_->set_default_headers({{"X-Ostrel-Token", kToken}});
  }

  httplib::Result post(const std::string& path, const std::string& body, const std::string& type = "application/json") {
    return client_->Post(path.c_str(), body, type.c_str());
  }
  httplib::Result get(const std::string& path) { return client_->Get(path.c_str()); }

  // Builds the five header fields shared by the previews; the fields of the operation come from
  // extra. Since extra is applied last, it can also replace a header field. json sorts object
  // keys, so the text is alphabetical and not in the order written here.
  static std::string body_of(const std::map<std::string, json>& extra, const std::string& id = "id-1") {
    json body = {{"previewId", id},
                 {"agentId", "external-mcp-sidecar"},
                 {"repoPath", "/r"},
                 {"reason", "why"},
                 {"requestedAt", "2025-03-01T10:00:00Z"}};
    for (const auto& [k, v] : extra) body[k] = v;
    return body.dump();
  }

  // Order matters: store_ is initialised from clock_, and members are destroyed in reverse, so
  // client and bridge are gone before the store and its clock.
  FakeClock clock_;
  HandshakeStore store_{clock_.clock()};
  std::unique_ptr<ProposalBridge> bridge_;
  std::unique_ptr<httplib::Client> client_;
};

TEST_F(BridgeTest, PreviewBodiesAreStoredOrRefusedWithTheirExactTexts) {
  const std::string merge = "/v1/mcp/operation/preview/merge", reset = "/v1/mcp/operation/preview/reset",
                    rebase = "/v1/mcp/operation/preview/rebase", discard = "/v1/mcp/operation/preview/discard",
                    plan = "/v1/mcp/operation/preview/plan";
  // The two prefixes separate the statuses: 400 goes with text that cannot be parsed as JSON, 422
  // with valid JSON of the wrong shape. A null mode on the reset route is the exception, reported
  // with the syntax prefix and 400.
  const std::string shape = "Failed to deserialize the JSON body into the target type: ";
  const std::string syntax = "Failed to parse the request body as JSON: ";
  // These fields take 95 characters, from which the expected columns follow. With the opening
  // brace that makes 96, ,"sourceRef":"s" adds 16, and the closing brace is column 113, where the
  // absence of targetRef is noticed. Changing any value here shifts those columns.
  const std::string r =
      R"("previewId":"x","agentId":"a","repoPath":"/r","reason":"w","requestedAt":"2025-03-01T10:00:00Z")";
  // Errors inside a plan step are placed at the closing brace of the step, not at the bad value:
  // the steps array opens at column 106, the patch step is 66 characters long, so its error is at
  // 172. An unknown operationType is the exception, reported where its value ends. An array body
  // is read by position, which is why five elements are refused for their number and not for being
  // an array.
  struct Case {
    std::string route, type, body;
    int status;
    std::string text;  // exact body of a refusal
  } cases[] = {
      {merge, "text/plain", body_of({{"sourceRef", "f"}, {"targetRef", "main"}}), 415,
       "Expected request with `Content-Type: application/json`"},
      {merge, "application/json", "", 400, syntax + "EOF while parsing a value at line 1 column 0"},
      {merge, "application/json", "{\"previewId\": }", 400, syntax + "expected value at line 1 column 15"},
      {merge, "application/json",
       R"({"previewId":"x","repoPath":"/r","sourceRef":"s","targetRef":"t","requestedAt":"2025-03-01T10:00:00Z"})", 422,
       shape + "missing field `agentId` at line 1 column 102"},
      {merge, "application/json", R"({"previewId":"x","previewId":"y"})", 422,
       shape + "duplicate field `previewId` at line 1 column 28"},
      {merge, "application/json", "{" + r + R"(,"sourceRef":"s"})", 422,
       shape + "missing field `targetRef` at line 1 column 113"},
      {reset, "application/json", "{" + r + R"(,"targetRef":"t","mode":"Hard"})", 422,
       shape + "mode: unknown variant `Hard`, expected one of `soft`, `mixed`, `hard` at line 1 column 126"},
      {reset, "application/json", "{" + r + R"(,"targetRef":"t","mode":null})", 400,
       syntax + "mode: expected value at line 1 column 121"},
      {rebase, "application/json", "{" + r + R"(,"ontoRef":"o","interactive":null})", 422,
       shape + "interactive: invalid type: null, expected a boolean at line 1 column 129"},
      {discard, "application/json", "{" + r + R"(,"paths":["a",5]})", 422,
       shape + "paths[1]: invalid type: integer `5`, expected a string at line 1 column 111"},
      {discard, "application/json",
       R"({"previewId":"x","agentId":"a","repoPath":"/r","reason":"w","paths":[],"requestedAt":"yesterday"})", 422,
       shape + "requestedAt: input contains invalid characters at line 1 column 96"},
      {discard, "application/json", R"(["x","a","/r",[],"w"])", 422,
       shape + "invalid length 5, expected struct PreviewDiscardRequest with 6 elements at line 1 column 21"},
      {discard, "application/json", "5", 422,
       shape + "invalid type: integer `5`, expected struct PreviewDiscardRequest at line 1 column 1"},
      {plan, "application/json", "{" + r + R"(,"steps":[]})", 422, ""},
      {plan, "application/json",
       "{" + r +
           R"(,"steps":[{"operationType":"reset","targetRef":"t"},{"operationType":"merge","sourceRef":"s","targetRef":"t"},{"operationType":"plan"}]})",
       422,
       shape +
           "steps[2].operationType: unknown variant `plan`, expected one of `merge`, `rebase`, `discard`, `reset`, `patch` at line 1 column 229"},
      {plan, "application/json",
       "{" + r + R"(,"steps":[{"operationType":"patch","patchContent":"p","applyToIndex":"true"}]})", 422,
       shape + "steps[0]: invalid type: string \"true\", expected a boolean at line 1 column 172"},
      {plan, "application/json",
       "{" + r + R"(,"steps":[{"operationType":"merge","sourceRef":"s","targetRef":"t","strategy":"Squash"}]})", 422,
       shape + "steps[0]: unknown variant `Squash`, expected one of `merge`, `squash`, `rebase` at line 1 column 183"},
      {plan, "application/json",
       R"({"previewId":"x","agentId":"a","repoPath":"/r","steps":[{"operationType":"discard","paths":[]}]})", 422,
       shape + "missing field `reason` at line 1 column 96"},
      {plan, "application/json", "{" + r + R"(,"steps":[{"targetRef":"t","mode":null,"operationType":"reset"}]})", 422,
       shape + "steps[0]: invalid type: null, expected string or map at line 1 column 159"},
  };
  for (const auto& c : cases) {
    auto res = post(c.route, c.body, c.type);
    // A result without a response tests false, so this has to stop the loop before res is
    // dereferenced.
    ASSERT_TRUE(res) << c.body;
    EXPECT_EQ(res->status, c.status) << c.body;
    // An empty text marks the plan without steps: its refusal also has status 422 but is a JSON
    // object, so the plain text checks would not fit. It is compared on its own after the loop.
    if (!c.text.empty()) {
      EXPECT_EQ(res->body, c.text) << c.body;
      EXPECT_EQ(res->get_header_value("Content-Type"), "text/plain; charset=utf-8") << c.body;
    }
  }
  // The bridge writes to the same table that store_ reads, so zero proves that no refused body
  // left a proposal behind.
  EXPECT_EQ(store_.size(), 0u);
  auto empty_plan = post(plan, "{" + r + R"(,"steps":[]})");
  EXPECT_EQ(empty_plan->body,
            R"({"error":"invalid_plan","message":"A plan must contain between 1 and 10 steps; got 0."})");
}

TEST_F(BridgeTest, StoredProposalsCarryDefaultsAndTheirKeyOrders) {
  // The charset parameter does not stop the body from counting as JSON, and the operationType
  // named in addition to the route is accepted.
  auto res = post("/v1/mcp/operation/preview/merge",
                  body_of({{"sourceRef", "feature"}, {"targetRef", "main"}, {"operationType", "merge"}}, "m"),
                  "application/json; charset=utf-8");
  ASSERT_EQ(res->status, 202);
  EXPECT_EQ(res->body, R"({"previewId":"m","status":"pending","expiresAt":"2025-03-01T10:05:00Z"})");

  // Ten steps is the largest plan allowed. Step 1 omits mode and step 2 omits applyToIndex to
  // bring out their defaults, while the paths key in step 2 does not belong to a patch and has to
  // disappear from the stored form.
  json steps = json::array();
  for (int i = 0; i < 10; ++i) steps.push_back({{"ontoRef", "main"}, {"operationType", "rebase"}});
  steps[1] = {{"operationType", "reset"}, {"targetRef", "HEAD~1"}};
  steps[2] = {{"operationType", "patch"}, {"patchContent", "diff"}, {"paths", json::array({"x"})}};
  auto eleven = steps;
  eleven.push_back(steps[0]);
  json plan = json::parse(body_of({{"operationType", "plan"}}, "plan"));
  plan["steps"] = eleven;
  auto too_many = post("/v1/mcp/operation/preview/plan", plan.dump());
  EXPECT_EQ(too_many->status, 422);
  EXPECT_EQ(json::parse(too_many->body)["message"], "A plan must contain between 1 and 10 steps; got 11.");
  plan["steps"] = steps;
  // Reuses the previewId of the plan just refused for having eleven steps. It can only succeed if
  // that refusal did not reserve the id.
  ASSERT_EQ(post("/v1/mcp/operation/preview/plan", plan.dump())->status, 202);

  auto pending = get("/v1/internal/mcp/pending");
  ASSERT_EQ(pending->status, 200);
  EXPECT_EQ(pending->get_header_value("Content-Type"), "application/json");
  auto list = json::parse(pending->body)["pending"];
  ASSERT_EQ(list.size(), 2u);
  // The order of the pending list is not relied on, so the entries are found by id. Parsing and
  // dumping through json sorts the keys, so this comparison fixes the fields and values of the
  // entry, including the default strategy.
  const std::string merge_keys = list[0]["previewId"] == "m" ? list[0].dump() : list[1].dump();
  EXPECT_EQ(
      merge_keys,
      R"({"agentId":"external-mcp-sidecar","expiresAt":"2025-03-01T10:05:00Z","operationType":"merge","previewId":"m","reason":"why","repoPath":"/r","requestedAt":"2025-03-01T10:00:00Z","sourceRef":"feature","status":"pending","strategy":"merge","targetRef":"main"})");
  const json& stored_plan = list[0]["previewId"] == "plan" ? list[0] : list[1];
  EXPECT_EQ(stored_plan["steps"][0],
            (json{{"currentRef", "HEAD"}, {"interactive", false}, {"ontoRef", "main"}, {"operationType", "rebase"}}));
  EXPECT_EQ(stored_plan["steps"][1]["mode"], "mixed");
  EXPECT_EQ(stored_plan["steps"][2],
            (json{{"applyToIndex", false}, {"operationType", "patch"}, {"patchContent", "diff"}}));

  // The key "b" is given twice and the later value wins, so the overrides are stored as
  // {"a":2,"b":3}. The answer is compared as raw text, which also fixes the key order: header
  // fields first, then status and overrides, then those of the operation.
  auto approved = post("/v1/internal/mcp/approve/m", R"({"overrides":{"b":1,"a":2,"b":3}})");
  ASSERT_EQ(approved->status, 200);
  EXPECT_EQ(
      approved->body,
      R"({"previewId":"m","agentId":"external-mcp-sidecar","repoPath":"/r","reason":"why","requestedAt":"2025-03-01T10:00:00Z","expiresAt":"2025-03-01T10:05:00Z","status":"approved","overrides":{"a":2,"b":3},"operationType":"merge","sourceRef":"feature","targetRef":"main","strategy":"merge"})");
}

TEST_F(BridgeTest, DecisionRoutesReadLenientBodiesAndReportRefusals) {
  // One proposal per path through the routes: a to d are decided below, while e is left pending
  // for the duplicate and expiry checks at the end.
  for (const char* id : {"a", "b", "c", "d", "e"}) {
    ASSERT_EQ(post("/v1/mcp/operation/preview/reset", body_of({{"targetRef", "HEAD~1"}}, id))->status, 202);
  }
  auto status_of = [&](const std::string& id) { return json::parse(get("/v1/mcp/operation/status/" + id)->body); };

  // An empty reason is still a reason: it is reported as "" and not left out. The first comparison
  // ignores key order, the second one on the raw body does not.
  EXPECT_EQ(post("/v1/internal/mcp/reject/a", R"({"reason": ""})")->status, 200);
  EXPECT_EQ(status_of("a"), (json{{"previewId", "a"},
                                  {"operationType", "reset"},
                                  {"status", "rejected"},
                                  {"rejectionReason", ""},
                                  {"expiresAt", "2025-03-01T10:05:00Z"}}));
  EXPECT_EQ(
      get("/v1/mcp/operation/status/a")->body,
      R"({"previewId":"a","operationType":"reset","status":"rejected","rejectionReason":"","expiresAt":"2025-03-01T10:05:00Z"})");

  // approve {}, then complete with a result only: completed with it.
  EXPECT_EQ(post("/v1/internal/mcp/approve/b", "{}")->status, 200);
  EXPECT_EQ(post("/v1/internal/mcp/complete/b", R"({"result":{"message":"merged"}})")->status, 200);
  EXPECT_EQ(status_of("b")["status"], "completed");
  EXPECT_EQ(status_of("b")["result"], (json{{"message", "merged"}}));

  // A bare complete, or one whose success is not a boolean, records a failure without result.
  EXPECT_EQ(post("/v1/internal/mcp/approve/c", R"({"overrides": null})")->status, 200);
  EXPECT_EQ(post("/v1/internal/mcp/complete/c", "")->status, 200);
  EXPECT_EQ(status_of("c")["status"], "failed");
  EXPECT_FALSE(status_of("c").contains("result"));
  // A body that is not JSON does not block an approval; it counts as one without overrides. The
  // preview routes are stricter and refuse such text.
  EXPECT_EQ(post("/v1/internal/mcp/approve/d", "not json")->status, 200);
  EXPECT_EQ(post("/v1/internal/mcp/complete/d", R"({"success":"yes","result":1})")->status, 200);
  EXPECT_EQ(status_of("d")["status"], "failed");

  auto again = post("/v1/internal/mcp/approve/b", "{}");
  EXPECT_EQ(again->status, 409);
  // Error texts spell the status with a capital, while the status field in the JSON answers is
  // lower case, so clients cannot compare the two directly.
  EXPECT_EQ(again->body, R"({"error":"cannot approve a proposal in status Completed"})");
  auto missing = post("/v1/internal/mcp/approve/nope", "{}");
  EXPECT_EQ(missing->status, 404);
  EXPECT_EQ(missing->body, R"({"error":"previewId not found"})");
  auto duplicate = post("/v1/mcp/operation/preview/reset", body_of({{"targetRef", "HEAD"}}, "e"));
  EXPECT_EQ(duplicate->status, 409);
  EXPECT_EQ(duplicate->body, R"({"error":"previewId already exists"})");

  // Expiry by the clock: the status reads expired and the pending list drops it.
  clock_.advance(300s);
  EXPECT_EQ(status_of("e")["status"], "expired");
  // The list is empty because a to d were already decided and e, the last one pending, has just
  // expired.
  EXPECT_EQ(get("/v1/internal/mcp/pending")->body, R"({"pending":[]})");
}

TEST_F(BridgeTest, RefusedRequestsChangeNothing) {
  ASSERT_EQ(post("/v1/mcp/operation/preview/reset", body_of({{"targetRef", "HEAD~1"}}, "p"))->status, 202);
  // A client without default headers, so the token is first absent and then wrong. Both give 401,
  // on a route that changes a proposal and on one that only reads.
  httplib::Client bare("127.0.0.1", bridge_->address().port);
  auto no_token = bare.Post("/v1/internal/mcp/approve/p", "{}", "application/json");
  EXPECT_EQ(no_token->status, 401);
  EXPECT_EQ(no_token->body, R"({"error":"missing or invalid service token"})");
  bare.set_default_headers({{"X-Ostrel-Token", "wrong"}});
  EXPECT_EQ(bare.Get("/v1/internal/mcp/pending")->status, 401);

  // The Host header is checked apart from the token: a correct token with a foreign host gives
  // 403, while localhost with the bridge's port is accepted although the bridge reports its
  // address as 127.0.0.1.
  httplib::Headers foreign = {{"X-Ostrel-Token", kToken}, {"Host", "attacker.example:80"}};
  httplib::Client raw("127.0.0.1", bridge_->address().port);
  EXPECT_EQ(raw.Post("/v1/internal/mcp/approve/p", foreign, "{}", "application/json")->status, 403);
  httplib::Headers local = {{"X-Ostrel-Token", kToken},
                            {"Host", "localhost:" + std::to_string(bridge_->address().port)}};
  EXPECT_EQ(raw.Get("/v1/mcp/operation/status/p", local)->status, 200);

  EXPECT_EQ(post("/v1/internal/mcp/approve/p", "{}", "text/plain")->status, 415);
  // A known path with the wrong method gives 405 and an unknown path 404. The %ff below decodes to
  // a byte that is not valid UTF-8, so that id is refused with 400 before it could count as
  // unknown.
  EXPECT_EQ(get("/v1/internal/mcp/approve/p")->status, 405);
  EXPECT_EQ(post("/v1/internal/mcp/pending", "{}")->status, 405);
  EXPECT_EQ(get("/v1/elsewhere")->status, 404);
  EXPECT_EQ(get("/v1/mcp/operation/status/%ff")->status, 400);

  std::string big = body_of({{"targetRef", "t"}}, "big");
  // Replaces the closing brace of big with a filler field. Removing one character and adding eight
  // before and two after the filler gives a net nine, hence size - big.size() - 9. The size asked
  // for must be at least big.size() + 9, since the subtraction is unsigned and would wrap.
  auto padded = [&](std::size_t size) {
    return big.substr(0, big.size() - 1) + ",\"pad\":\"" + std::string(size - big.size() - 9, 'x') + "\"}";
  };
  ASSERT_EQ(padded(kMaxBodyBytes).size(), kMaxBodyBytes);
  auto over = post("/v1/mcp/operation/preview/reset", padded(kMaxBodyBytes + 1));
  EXPECT_EQ(over->status, 413);
  EXPECT_EQ(over->body, "Failed to buffer the request body: length limit exceeded");
  EXPECT_EQ(json::parse(get("/v1/mcp/operation/status/p")->body)["status"], "pending");
  EXPECT_EQ(store_.size(), 1u);
  // A body of exactly the limit is accepted, so the bound is inclusive. This comes last because it
  // stores a second proposal, which would break the size check above.
  EXPECT_EQ(post("/v1/mcp/operation/preview/reset", padded(kMaxBodyBytes))->status, 202);
}

TEST(ProposalBridgeStart, ANonLoopbackAddressIsReplacedByLoopbackAndATakenPortFails) {
  auto wide = ProposalBridge::start(HandshakeStore{}, ListenAddress{"0.0.0.0", false, 0}, kToken);
  ASSERT_TRUE(wide.ok());
  EXPECT_EQ((*wide)->address().host, "127.0.0.1");
  // Uses the port the first bridge really got, not the 0 it asked for. wide must stay alive until
  // here, because it is what keeps the port occupied.
  auto taken = ProposalBridge::start(HandshakeStore{}, (*wide)->address(), kToken);
  ASSERT_FALSE(taken.ok());
  // Only the beginning of the message is compared, up to the port, so whatever follows it is free
  // to differ between systems.
  EXPECT_TRUE(taken.error().message.starts_with("binding MCP handshake server to 127.0.0.1:" +
                                                std::to_string((*wide)->address().port)))
      << taken.error().message;
}

// The bridge as the real gateway starts it (fake backends), reached at the address given in the
// URL form the sidecar also accepts, with the gateway's service token.
TEST(ProposalBridgeInGateway, ServesPreviewsAndDecisionsWithTheServiceToken) {
  // Declared before the gateway process and so destroyed after it, which keeps the directory with
  // the links and the log in place while the gateway runs.
  test::TempDir dir;
  std::filesystem::create_directories(dir.path / "bin");
  const char* fake = std::getenv("OSTREL_FAKE_BACKEND_BIN");
  const char* gateway_bin = std::getenv("OSTREL_GATEWAY_BIN");
  ASSERT_TRUE(fake && gateway_bin);
  // The temporary bin directory comes first in PATH, so looking up a backend by name finds the
  // links made below before any installed program.
  std::map<std::string, std::optional<std::string>> env = {
      {"PATH", (dir.path / "bin").string() + ":" + std::getenv("PATH")},
      {"HOME", dir.path.string()},
      {"OSTREL_RUN_DIR", (dir.path / "run").string()},
      {"OSTREL_SERVICE_TOKEN", kToken},
      {"OSTREL_SKIP_SUPERVISOR", std::nullopt},
      {"OSTREL_DISABLE_MCP_HANDSHAKE", std::nullopt}};
  // Each backend: its program, the variable it listens on, and the gateway's URL-form variable.
  struct Backend {
    const char* name;
    const char* listen;
    const char* url;
  } backends[] = {{"ostrel-git-core", "OSTREL_GIT_CORE_ADDR", "OSTREL_REPO_ADDR"},
                  {"ostrel-diff-engine", "OSTREL_DIFF_ENGINE_ADDR", "OSTREL_DIFF_ADDR"},
                  {"ostrel-indexer", "OSTREL_INDEXER_ADDR", nullptr},
                  {"ostrel-search", "OSTREL_SEARCH_ADDR", nullptr},
                  {"ostrel-cred", "OSTREL_CRED_ADDR", nullptr},
                  {"ostrel-ai-engine", "OSTREL_AI_ENGINE_ADDR", "OSTREL_AI_ADDR"}};
  std::vector<int> taken;
  // A port found free is not yet bound by anyone, so the next search may return it again.
  // Remembering the ports already handed out keeps two backends, or a backend and the bridge, from
  // getting the same one.
  auto fresh_port = [&] {
    int port;
    do port = ::ostrel::testing::free_loopback_port();
    while (std::find(taken.begin(), taken.end(), port) != taken.end());
    taken.push_back(port);
    return port;
  };
  for (const auto& b : backends) {
    // The backends are all one fake program under different names.
    std::filesystem::create_symlink(fake, dir.path / "bin" / b.name);
    const std::string addr = "127.0.0.1:" + std::to_string(fresh_port());
    env[b.listen] = addr;
    if (b.url) env[b.url] = "http://" + addr;
  }
  const int bridge_port = fresh_port();
  env["OSTREL_MCP_HANDSHAKE_ADDR"] = "http://127.0.0.1:" + std::to_string(bridge_port) + "/";
  test::Process gateway({gateway_bin}, env, dir.path / "gateway.log");
  // The gateway starts in its own process, so requests have to wait until the port answers. If it
  // never does, the log is the only trace of the reason and is added to the failure.
  ASSERT_TRUE(::ostrel::testing::wait_for_loopback_port(bridge_port, 30000))
      << read_file(dir.path / "gateway.log").value_or("");

  httplib::Client app("127.0.0.1", bridge_port);
  EXPECT_EQ(app.Get("/v1/internal/mcp/pending")->status, 401);
  app.set_default_headers({{"X-Ostrel-Token", kToken}});
  // The gateway runs on its own clock, and requestedAt is a fixed date. Once that date is more
  // than a lifetime old, the expiry counts from now instead, so the proposal is still pending when
  // it is approved.
  const std::string body = json{
      {"previewId", "g1"},
      {"agentId", "a"},
      {"repoPath", "/r"},
      {"reason", "why"},
      {"requestedAt", "2025-03-01T10:00:00Z"},
      {"sourceRef", "f"},
      {"targetRef", "main"}}.dump();
  ASSERT_EQ(app.Post("/v1/mcp/operation/preview/merge", body, "application/json")->status, 202);
  EXPECT_EQ(json::parse(app.Get("/v1/internal/mcp/pending")->body)["pending"].size(), 1u);
  EXPECT_EQ(app.Post("/v1/internal/mcp/approve/g1", "{}", "application/json")->status, 200);
  EXPECT_EQ(app.Post("/v1/internal/mcp/complete/g1", R"({"success": true, "result": {"message": "done"}})",
                     "application/json")
                ->status,
            200);
  auto status = json::parse(app.Get("/v1/mcp/operation/status/g1")->body);
  EXPECT_EQ(status["status"], "completed");
  EXPECT_EQ(status["result"]["message"], "done");
  EXPECT_NE(read_file(dir.path / "gateway.log").value_or("").find("MCP write-handshake bridge listening"),
            std::string::npos);
}

}  // namespace
}  // namespace ostrel::gateway::proposals
