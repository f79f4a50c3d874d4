// Registering the sidecar with agent hosts, in the harness's own temporary home: every byte the
// user had outside our entry survives, the first backup is kept, links and modes are respected.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "commands/agents/host_config.h"
#include "ostrel/common/process.h"
#include "support/session.h"
#include "support/support.h"

namespace ostrel::desktop::test {
namespace {

namespace fs = std::filesystem;
using commands::Json;
using ::testing::HasSubstr;

// Python's own JSON reader is the oracle that the result is JSON.
bool python_reads(const fs::path& p) {
  ProcessRun run;
  run.argv = {"python3", "-m", "json.tool", p.string()};
  return run_process(run).exit_code == 0;
}

class AgentHosts : public SessionSuite {
 protected:
  static void SetUpTestSuite() {
    session = std::make_unique<Session>([](BundleStack& stack) { stack.env["OSTREL_GATEWAY_ADDR"] = std::nullopt; });
  }
  static fs::path home() { return session->stack().dir / "home"; }
};

// The user's file: numbers beyond double precision, escapes, unsorted keys, another server.
const std::string kUserFile =
    "{\"zeta\": 123456789012345678901234567890, \"b\": \"\\u00e9\\ud83d\\ude00\\\"\", \"mcpServers\": "
    "{\"other\": {\"command\": \"x\", \"n\": 1.50, \"e\": 1E+2, \"args\": []}, \"ostrel\": {\"args\": [\"old\"]}}, "
    "\"alpha\": true, \"nested\": {\"z\": {}, \"a\": [null, false]}}";

TEST_F(AgentHosts, RegistrationKeepsEveryForeignValueAndTheFirstBackup) {
  Session& s = *session;
  fs::path config = home() / ".claude.json";
  write_file(config, kUserFile);
  ::chmod(config.c_str(), 0600);

  Reply r = s.call("mcp_connect_host", Json{{"hostId", "claude-code"}});
  ASSERT_TRUE(r.ok()) << *r.error;
  EXPECT_EQ(r.result, (Json{{"config_path", config.string()}, {"backed_up", true}}));
  std::string text = read_file(config);
  for (const char* kept :
       {"123456789012345678901234567890", "\"\\u00e9\\ud83d\\ude00\\\"\"", "1.50", "1E+2", "\"args\": []", "\"z\": {}"})
    EXPECT_THAT(text, HasSubstr(kept)) << text;
  EXPECT_THAT(text, ::testing::Not(HasSubstr("old")));  // our old entry is replaced whole
  EXPECT_LT(text.find("\"alpha\""), text.find("\"mcpServers\""));
  EXPECT_LT(text.find("\"mcpServers\""), text.find("\"zeta\""));
  EXPECT_LT(text.find("\"ostrel\""), text.find("\"other\""));  // byte order
  EXPECT_NE(text.back(), '\n');
  EXPECT_TRUE(python_reads(config));
  auto doc = Json::parse(text);
  EXPECT_THAT(doc["mcpServers"]["ostrel"]["command"].get<std::string>(), ::testing::EndsWith("ostrel-mcp-sidecar"));
  // No bridge address of its own: the sidecar finds the one the gateway recorded in this run
  // directory, never a fixed port another user could hold.
  EXPECT_EQ(doc["mcpServers"]["ostrel"]["env"], (Json{{"OSTREL_RUN_DIR", session->stack().run.string()}}));
  struct stat st {};
  ASSERT_EQ(::stat(config.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  fs::path backup = home() / ".claude.json.ostrel-backup";
  EXPECT_EQ(read_file(backup), kUserFile);
  ASSERT_EQ(::stat(backup.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // Again: the file is our own output now, the backup still the user's original.
  Reply again = s.call("mcp_connect_host", Json{{"hostId", "claude-code"}});
  ASSERT_TRUE(again.ok()) << *again.error;
  EXPECT_EQ(read_file(config), text);
  EXPECT_EQ(read_file(backup), kUserFile);

  Reply hosts = s.call("mcp_detect_hosts", Json::object());
  ASSERT_TRUE(hosts.ok());
  ASSERT_EQ(hosts.result.size(), 4u);
  EXPECT_EQ(hosts.result[0], (Json{{"id", "claude-code"},
                                   {"name", "Claude Code"},
                                   {"config_path", config.string()},
                                   {"installed", true},
                                   {"connected", true}}));
  EXPECT_EQ(hosts.result[1]["config_path"], (home() / ".config/Claude/claude_desktop_config.json").string());
  EXPECT_EQ(hosts.result[2]["installed"], false);
}

TEST_F(AgentHosts, FilesThatAreNotAnObjectAreLeftUntouched) {
  Session& s = *session;
  fs::path config = home() / ".cursor" / "mcp.json";
  struct Case {
    std::string text;
    std::string error_prefix;
  };
  const Case cases[] = {
      {"[]", "Existing config root is not a JSON object; not touching it."},
      {"{\"mcpServers\": []}", "`mcpServers` exists but is not an object; not touching it."},
      {"{\"a\": 1,}", "Existing config is not valid JSON; not touching it: "},
  };
  for (const auto& c : cases) {
    write_file(config, c.text);
    Reply r = s.call("mcp_connect_host", Json{{"hostId", "cursor"}});
    ASSERT_FALSE(r.ok()) << c.text;
    EXPECT_EQ(r.code, "FailedPrecondition");
    EXPECT_THAT(r.message, ::testing::StartsWith(c.error_prefix));
    EXPECT_EQ(read_file(config), c.text);
    EXPECT_FALSE(fs::exists(home() / ".cursor" / "mcp.json.ostrel-backup"));
  }
  for (const auto& [id, expected] : std::vector<std::pair<std::string, std::string>>{
           {"Cursor", "NotFound: Unknown MCP host: Cursor"},
           {" cursor", "NotFound: Unknown MCP host:  cursor"},
           {"windsurf", "FailedPrecondition: Host does not look installed on this machine."}}) {
    Reply r = s.call("mcp_connect_host", Json{{"hostId", id}});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.code + ": " + r.message, expected);
  }
  fs::remove_all(home() / ".cursor");
}

TEST_F(AgentHosts, ALinkedConfigHasItsTargetRewrittenAndAMissingOneIsCreated) {
  Session& s = *session;
  fs::path real = home() / "dotfiles" / "mcp.json";
  write_file(real, "  \n");
  fs::create_directories(home() / ".cursor");
  fs::create_symlink(real, home() / ".cursor" / "mcp.json");
  Reply r = s.call("mcp_connect_host", Json{{"hostId", "cursor"}});
  ASSERT_TRUE(r.ok()) << *r.error;
  EXPECT_EQ(r.result["backed_up"], true);  // white space is a byte the user had
  EXPECT_TRUE(fs::is_symlink(home() / ".cursor" / "mcp.json"));
  EXPECT_TRUE(Json::parse(read_file(real))["mcpServers"].contains("ostrel"));

  // Claude Desktop lives under ~/.config/Claude; an absent file is created, nothing backed up.
  fs::create_directories(home() / ".config" / "Claude");
  Reply desktop = s.call("mcp_connect_host", Json{{"hostId", "claude-desktop"}});
  ASSERT_TRUE(desktop.ok()) << *desktop.error;
  EXPECT_EQ(desktop.result["backed_up"], false);
  EXPECT_TRUE(python_reads(home() / ".config" / "Claude" / "claude_desktop_config.json"));
}

TEST(AgentHostMerge, GatewayAddressAndEmptyInput) {
  auto merged = commands::agents::merge_ostrel_mcp_entry("", "/opt/o/ostrel-mcp-sidecar", " 127.0.0.1:1 ",
                                                         std::string("127.0.0.1:2"));
  ASSERT_TRUE(merged);
  EXPECT_EQ(*merged,
            "{\n  \"mcpServers\": {\n    \"ostrel\": {\n      \"command\": \"/opt/o/ostrel-mcp-sidecar\",\n"
            "      \"env\": {\n        \"OSTREL_GATEWAY_ADDR\": \"127.0.0.1:2\",\n"
            "        \"OSTREL_MCP_HANDSHAKE_ADDR\": \" 127.0.0.1:1 \"\n      }\n    }\n  }\n}");
}

}  // namespace
}  // namespace ostrel::desktop::test
