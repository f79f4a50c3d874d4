// The agent runtime snapshot: the newest audit events of the sidecar's log, lifecycle events that
// live only in their answer, and the policy argument.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "commands/agents/runtime.h"
#include "support/session.h"

namespace ostrel::desktop::test {
namespace {

namespace fs = std::filesystem;
using commands::Json;

// Writes the four fields given here and no others, so what else appears in a snapshot was filled
// in by the reader. For i = 1 the id is "e1" and the timestamp 1.
std::string event_line(int i) {
  return Json{{"id", "e" + std::to_string(i)}, {"tool", "repo.status"}, {"summary", "s"}, {"timestamp", i}}.dump();
}

class AgentRuntime : public SessionSuite {
 protected:
  // The log lives in the run directory of the shared session, so tests that write it must replace
  // or remove what an earlier one left.
  static fs::path log() { return session->stack().run / "audit" / "mcp.jsonl"; }
};

TEST_F(AgentRuntime, NewestHundredEventsThenTheLifecycleEvent) {
  Session& s = *session;
  // Without a log, the one event in the answer can only be the lifecycle event of the command
  // itself.
  fs::remove(log());
  Reply bare = s.call("rpc_agent_mcp_stop", Json::object());
  ASSERT_TRUE(bare.ok()) << *bare.error;
  ASSERT_EQ(bare.result["auditEvents"].size(), 1u);
  const Json& session_row = bare.result["sessions"][0];
  const Json& lifecycle = bare.result["auditEvents"][0];
  EXPECT_EQ(lifecycle["tool"], "rpc_agent_mcp_stop");
  EXPECT_EQ(lifecycle["sessionId"], session_row["id"]);
  EXPECT_EQ(lifecycle["eventType"], "lifecycle");
  EXPECT_THAT(lifecycle["id"].get<std::string>(), ::testing::StartsWith("agent-mcp-stop-"));
  std::vector<std::string> keys;
  // Collects the keys in iteration order, so the comparison fixes their order in the answer as
  // well as their names.
  for (auto it = bare.result.begin(); it != bare.result.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"serverStatus", "serverMessage", "policy", "sessions", "auditEvents"}));
  // The lifecycle event was never written: the next snapshot has no events.
  EXPECT_EQ(s.call("rpc_agent_mcp_get_runtime", Json::object()).result["auditEvents"], Json::array());
  // The folder must exist although no log was written: the stream below creates a file, but not
  // its parent folder.
  EXPECT_TRUE(fs::is_directory(log().parent_path()));

  {
    // Binary mode keeps the line ends as written; odd events end in CR LF and even ones in LF, so
    // both must be read.
    std::ofstream out(log(), std::ios::binary);
    for (int i = 0; i < 150; ++i) out << event_line(i) << (i % 2 ? "\r\n" : "\n");
  }
  Reply full = s.call("rpc_agent_mcp_restart", Json::object());
  ASSERT_TRUE(full.ok());
  const Json& events = full.result["auditEvents"];
  // Of 150 events the newest 100 are kept, e149 down to e50, and the lifecycle event is added
  // after them at index 100, which makes 101.
  ASSERT_EQ(events.size(), 101u);
  EXPECT_EQ(events[0]["id"], "e149");
  EXPECT_EQ(events[99]["id"], "e50");
  EXPECT_EQ(events[100]["tool"], "rpc_agent_mcp_restart");
  // Compares the whole text, which fixes the key order and the defaults for fields the line
  // lacked, such as "unknown" for repoScope. Optional fields without a value, such as the session
  // id, are left out.
  EXPECT_EQ(events[0].dump(),
            R"({"id":"e149","timestamp":149,"tool":"repo.status","repoScope":"unknown","risk":"none",)"
            R"("approval":"not_required","result":"planned","eventType":"tool_call","summary":"s"})");
}

TEST_F(AgentRuntime, MalformedLinesAreSkippedButCounted) {
  fs::create_directories(log().parent_path());
  {
    std::ofstream out(log(), std::ios::binary);
    out << event_line(1) << "\n";
    // Gives the scope in both spellings, and the snake-case "r" wins over "hidden". The negative
    // duration is read as no duration, and the line still counts as an event.
    out << R"({"id":"snake","tool":"t","summary":"s","repo_scope":"r","repoScope":"hidden","session_id":5,"duration_ms":-1,"read_only":true})"
        << "\n";
    // Three ways to be no event: text that is not JSON, JSON that is not an object, and an object
    // without the required summary.
    out << "not json\n[1]\n{\"id\":\"no-summary\",\"tool\":\"t\"}\n";
    out << event_line(2);  // no final line break
  }
  auto events = commands::agents::read_audit_events_file(log());
  // Six lines were written and three are events; they come back in reverse file order, so e2 is
  // first even without a final line break.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].id, "e2");
  EXPECT_EQ(events[1].id, "snake");
  EXPECT_EQ(events[1].repo_scope, "r");
  EXPECT_FALSE(events[1].session_id);  // a snake-case key of the wrong type hides the camel one
  EXPECT_FALSE(events[1].duration_ms);
  EXPECT_EQ(events[1].read_only, true);
  EXPECT_EQ(events[2].id, "e1");

  // 100 lines read from the end, malformed ones counted among them.
  {
    std::ofstream out(log(), std::ios::binary);
    out << event_line(0) << "\n";
    // The 100 bad lines use up the whole limit, so the valid e0 before them is never reached. At
    // 2009 bytes each they span 200,900 bytes, so the reader has to go far back from the end to
    // count them.
    for (int i = 0; i < 100; ++i) out << "garbage " << std::string(2000, 'x') << "\n";
  }
  EXPECT_TRUE(commands::agents::read_audit_events_file(log()).empty());
  fs::remove(log());
}

// Lines the reader refuses are skipped like any other line that is not an event.
TEST_F(AgentRuntime, LinesBeyondTheReadersBoundsAreSkipped) {
  struct Case {
    const char* name;
    std::string line;
    bool read;
  };
  // The brackets are balanced, so the line is well-formed JSON and depth is the sole ground for
  // refusing it.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  const Case cases[] = {
      {"nested 100k deep", R"({"id":"x","tool":"t","summary":"s","extra":)" + deep + "}", false},
      {"bad UTF-8", "{\"id\":\"x\",\"tool\":\"t\",\"summary\":\"\xff\"}", false},
      {"over-long UTF-8", "{\"id\":\"x\",\"tool\":\"t\",\"summary\":\"\xc0\xaf\"}", false},
      {"a repeated key keeps its last value", R"({"id":"a","id":"x","tool":"t","summary":"s"})", true},
  };
  fs::create_directories(log().parent_path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      // Opening the stream truncates the file, so each row is read alone.
      std::ofstream out(log(), std::ios::binary);
      out << c.line << "\n";
    }
    auto events = commands::agents::read_audit_events_file(log());
    ASSERT_EQ(events.size(), c.read ? 1u : 0u);
    if (c.read) { EXPECT_EQ(events[0].id, "x"); }
  }
  fs::remove(log());
}

// Fields missing from the policy object take their defaults, which are true, so sending one field
// changes just that one in the answer.
TEST_F(AgentRuntime, PolicyArgument) {
  Session& s = *session;
  Reply one = s.call("rpc_agent_mcp_set_policy", Json{{"policy", {{"readOnlyAutoRun", false}}}});
  ASSERT_TRUE(one.ok()) << *one.error;
  EXPECT_EQ(one.result["policy"].dump(),
            R"({"readOnlyAutoRun":false,"preferSemanticDiffs":true,"writePreviewRequired":true,)"
            R"("destructiveCheckpointRequired":true,"credentialAccessBlocked":true})");
  // The policy applies to the answer of its own call and is not stored: the next command reports
  // the default again.
  EXPECT_EQ(s.call("rpc_agent_mcp_stop", Json::object()).result["policy"]["readOnlyAutoRun"], true);
  // An array fills the fields by position, and a short one is accepted: the second element, false,
  // lands in preferSemanticDiffs.
  Reply arr = s.call("rpc_agent_mcp_set_policy", Json{{"policy", Json::array({true, false})}});
  ASSERT_TRUE(arr.ok());
  EXPECT_EQ(arr.result["policy"]["preferSemanticDiffs"], false);
  struct Case {
    Json policy;
    const char* reason;
  };
  // An explicit null is not treated as a missing field. The array has six elements for five
  // fields, so its length is refused.
  const Case cases[] = {
      {{{"readOnlyAutoRun", nullptr}}, "invalid type: null, expected a boolean"},
      {Json::array({true, true, true, true, true, true}), "invalid length 6"},
      {"x", "invalid type: string \"x\""},
  };
  for (const auto& c : cases) {
    Reply r = s.call("rpc_agent_mcp_set_policy", Json{{"policy", c.policy}});
    ASSERT_FALSE(r.ok());
    // Compares the start of the message only, since more detail may follow the reason.
    EXPECT_THAT(*r.error,
                ::testing::StartsWith(std::string("invalid args `policy` for command `rpc_agent_mcp_set_policy`: ") +
                                      c.reason));
  }
}

}  // namespace
}  // namespace ostrel::desktop::test
