// The fleet radar's reading of its arguments and its ranking: which repositories a call names, in
// what order, how many it may inspect, and how the attention stack orders what needs a look.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "localgit/fleet_radar.h"

namespace ostrel::mcp_sidecar {
namespace {

using localgit::fleet_radar_summary;
using localgit::FleetRequest;
using localgit::read_fleet_request;
using nlohmann::json;

// Holds what was read from one input in a form that a single EXPECT_EQ can compare. An absent id
// or label is nullopt, not an empty text.
struct Seen {
  std::string path;
  std::optional<std::string> id, label;
  bool operator==(const Seen&) const = default;
};

std::vector<Seen> inputs_of(const FleetRequest& r) {
  std::vector<Seen> out;
  for (const auto& in : r.inputs) out.push_back({in.path.string(), in.id, in.label});
  return out;
}

TEST(FleetRadar, ReadsInputsInArgumentOrder) {
  auto request = read_fleet_request(json::parse(R"({
    "repoPath": "/a", "repoId": 7, "name": "A",
    "repoPaths": ["/b", {"root": "/c", "id": "x", "name": "C"}, {"repoPath": "/e", "repoId": 3, "id": "y", "label": 4, "name": "E"}],
    "repositories": ["/d", "/b"]})"));
  ASSERT_TRUE(std::holds_alternative<FleetRequest>(request));
  // repoPath comes first, then repoPaths, then repositories; json keeps object keys sorted, so the
  // order in the request's text plays no part. For /e the numeric repoId 3 hides the id "y" and
  // the numeric label 4 hides the name "E", which leaves both absent.
  const std::vector<Seen> expected = {
      {"/a", std::nullopt, "A"},          {"/b", std::nullopt, std::nullopt}, {"/c", "x", "C"},
      {"/e", std::nullopt, std::nullopt},                                       // present keys win even when not texts
      {"/d", std::nullopt, std::nullopt}, {"/b", std::nullopt, std::nullopt}};  // listed twice, kept twice
  EXPECT_EQ(inputs_of(std::get<FleetRequest>(request)), expected);
}

TEST(FleetRadar, MaximumOfAScan) {
  // A whole number from 0 up is forced into the range 1 to 500, so 0 becomes 1 and 1000 becomes
  // 500. A negative number, a fraction or a text counts as not given and yields the default of
  // 200.
  const std::vector<std::pair<const char*, std::size_t>> cases = {
      {R"({"repoPath": "/a"})", 200},
      {R"({"repoPath": "/a", "maxRepos": 0})", 1},
      {R"({"repoPath": "/a", "maxRepos": 1000})", 500},
      {R"({"repoPath": "/a", "maxRepos": 37})", 37},
      {R"({"repoPath": "/a", "maxRepos": -5})", 200},
      {R"({"repoPath": "/a", "maxRepos": 2.5})", 200},
      {R"({"repoPath": "/a", "maxRepos": "10"})", 200},
  };
  for (const auto& [arguments, maximum] : cases) {
    auto request = read_fleet_request(json::parse(arguments));
    ASSERT_TRUE(std::holds_alternative<FleetRequest>(request)) << arguments;
    EXPECT_EQ(std::get<FleetRequest>(request).maximum, maximum) << arguments;
  }
}

TEST(FleetRadar, BadArgumentsAreInvalidParams) {
  // At the top level a repoPath or repoPaths of the wrong type counts as not given. Inside an
  // entry a repoPath that is no text is an error, and the readable path "/x" beside it is not
  // tried. One bad entry fails the whole request, even when /ok and /b could be read.
  const std::vector<std::pair<json, const char*>> cases = {
      {json(nullptr), "fleet.radar expects an arguments object"},
      {json::array(), "fleet.radar expects an arguments object"},
      {json::object(), "fleet.radar requires repoPaths, repositories, or repoPath"},
      {json{{"repoPaths", "/a"}}, "fleet.radar requires repoPaths, repositories, or repoPath"},
      {json{{"repoPaths", json::array()}}, "fleet.radar requires repoPaths, repositories, or repoPath"},
      {json{{"repoPath", 5}}, "fleet.radar requires repoPaths, repositories, or repoPath"},
      {json::parse(R"({"repoPaths": [{"repoPath": 5, "path": "/x"}]})"), "fleet repository entry missing repoPath"},
      {json::parse(R"({"repoPaths": [{"label": "no path"}]})"), "fleet repository entry missing repoPath"},
      {json::parse(R"({"repoPath": "/ok", "repoPaths": ["/b", 3]})"),
       "fleet repoPaths entries must be strings or objects"},
  };
  for (const auto& [arguments, details] : cases) {
    auto request = read_fleet_request(arguments);
    ASSERT_TRUE(std::holds_alternative<protocol::JsonRpcError>(request)) << arguments.dump();
    const auto& error = std::get<protocol::JsonRpcError>(request);
    // JSON-RPC's code for invalid params.
    EXPECT_EQ(error.code, -32602);
    EXPECT_EQ(error.data, (json{{"details", details}})) << arguments.dump();
  }
}

// status and priority are json, so a test can pass a value of an unexpected type, such as the
// priority "high".
json entry(const std::string& path, json status, json priority, bool dirty = false, bool conflict = false,
           const std::string& error = "") {
  return json{{"repoPath", path}, {"status", std::move(status)}, {"priority", std::move(priority)},
              {"dirty", dirty},   {"conflictActive", conflict},  {"error", error},
              {"summary", "s"}};
}

TEST(FleetRadar, RanksWhatNeedsAttentionAndCounts) {
  // The two entries of priority 70 stand apart to show that ties keep their given order. "/clean"
  // is the one entry that must stay out of the stack. "/blank-error" has no numeric priority and
  // ranks below 10, while "/no-status" has just a path and a priority and ranks by its 50.
  std::vector<json> entries = {
      entry("/behind1", "behind", 70),
      entry("/clean", "clean", 0),
      entry("/local", "local_changes", 80, true),
      entry("/divergent", "divergent", 90),
      entry("/conflict", "conflict", 100, true, true),
      entry("/behind2", "behind", 70),
      entry("/unknown", "unknown", 10, false, false, "  not a git repository "),
      entry("/blank-error", "unknown", "high", false, false, " \t"),
      json{{"repoPath", "/no-status"}, {"priority", 50}},
  };
  json payload = fleet_radar_summary(entries, 12, 9, 5);
  std::vector<std::string> order;
  for (const auto& item : payload["attentionStack"]) order.push_back(item["repoPath"]);
  EXPECT_EQ(order, (std::vector<std::string>{"/conflict", "/divergent", "/local", "/behind1", "/behind2", "/no-status",
                                             "/unknown", "/blank-error"}));
  EXPECT_EQ(payload["attentionStack"][5]["status"], nullptr);
  EXPECT_EQ(payload["attentionStack"][5]["label"], nullptr);
  EXPECT_EQ(payload["entries"].size(), 9u);
  // An error counts when more than white space is in it: "/unknown" has a message, "/blank-error"
  // holds a space and a tab.
  EXPECT_EQ(payload["failedCount"], 1);
  // /local and /conflict: an entry that is both dirty and in conflict enters both counts.
  EXPECT_EQ(payload["dirtyCount"], 2);
  EXPECT_EQ(payload["conflictCount"], 1);
  EXPECT_EQ(payload["requestedCount"], 12);
  EXPECT_EQ(payload["scannedCount"], 9);
  // 12 requested less 9 scanned.
  EXPECT_EQ(payload["truncatedCount"], 3);
  EXPECT_EQ(payload["network"], (json{{"fetchPerformed", false}, {"remoteStateSource", "cached local refs only"}}));

  json all_clean = fleet_radar_summary({entry("/a", "clean", 0), entry("/b", "clean", 0)}, 2, 200, 0);
  EXPECT_EQ(all_clean["attentionStack"], json::array());
  EXPECT_EQ(all_clean["entries"].size(), 2u);
  // 2 less 200 would be negative, so the count must stop at 0.
  EXPECT_EQ(all_clean["truncatedCount"], 0);
}

}  // namespace
}  // namespace ostrel::mcp_sidecar
