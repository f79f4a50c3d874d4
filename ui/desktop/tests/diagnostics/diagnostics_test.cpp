// Health, telemetry and the diagnostic bundle through the harness on the real gateway: planted
// secrets in every source must not survive the export; a killed backend shows in the health.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "support/session.h"
#include "support/support.h"

namespace ostrel::desktop::test {
namespace {

namespace fs = std::filesystem;
using commands::Json;
using ::testing::HasSubstr;
using ::testing::StartsWith;

unsigned mode_of(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_mode & 0777;
}

class SystemCommands : public SessionSuite {};

TEST_F(SystemCommands, TelemetryChoiceShowsInTheHealth) {
  Session& s = *session;
  Reply bad = s.call("rpc_system_set_telemetry", Json{{"enabled", "true"}});
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(
      *bad.error,
      "invalid args `enabled` for command `rpc_system_set_telemetry`: invalid type: string \"true\", expected a boolean");
  for (bool enabled : {true, true, false}) {
    Reply set = s.call("rpc_system_set_telemetry", Json{{"enabled", enabled}});
    ASSERT_TRUE(set.ok()) << *set.error;
    EXPECT_TRUE(set.result.is_null());
    Reply health = s.call("rpc_system_get_health", Json::object());
    ASSERT_TRUE(health.ok()) << *health.error;
    EXPECT_EQ(health.result["telemetry_enabled"].get<bool>(), enabled);
    std::vector<std::string> keys;
    for (auto it = health.result.begin(); it != health.result.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"ok", "warnings", "telemetry_enabled"}));
  }
}

TEST_F(SystemCommands, ExportWithoutSourcesWritesOnlyTheReadme) {
  Session& s = *session;
  fs::remove(s.stack().run / "telemetry.json");
  Reply r = s.call("rpc_system_export_diagnostics", Json::object());
  ASSERT_TRUE(r.ok()) << *r.error;
  EXPECT_EQ(r.result["files"], Json::array());
  EXPECT_EQ(r.result["manifest_path"], "README.txt");
  EXPECT_EQ(r.result["privacy_note"],
            "Local export only. Review before sharing; Ostrel does not upload diagnostics automatically.");
  fs::path dir = r.result["directory"].get<std::string>();
  EXPECT_EQ(dir.parent_path(), s.stack().run / "diagnostics");
  std::string readme = read_file(dir / "README.txt");
  EXPECT_THAT(readme, StartsWith("Ostrel local diagnostic bundle\nGenerated: "));
  EXPECT_THAT(readme, HasSubstr("Bundle folder: " + dir.filename().string() + "\n"));
  EXPECT_THAT(readme, HasSubstr("Included files:\n- No diagnostic log files were available yet.\n\n"));
  std::string ms = readme.substr(readme.find("Generated: ") + 11);
  ms = ms.substr(0, ms.find(' '));
  EXPECT_THAT(dir.filename().string(), StartsWith("ostrel-diagnostics-" + ms + "-"));
}

TEST_F(SystemCommands, NoPlantedSecretSurvivesTheExport) {
  Session& s = *session;
  std::string home = s.stack().env["HOME"].value_or("");
  ASSERT_GE(home.size(), 3u);
  fs::path run = s.stack().run;
  write_file(
      run / "telemetry.json",
      R"({"enabled": true, "api_key": "PLANTED-A1", "endpoint": "https://u:PLANTED-A2@t.example/x?token=PLANTED-A3",)"
      R"( "cache": ")" +
          home + R"(/cache"})");
  write_file(
      run / "audit" / "mcp.jsonl",
      "{\"tool\":\"repo.status\",\"args\":\"--password=PLANTED-B1\",\"auth\":\"Bearer PLANTED-B2\"}\r\n"
      "{\"url\":\"https://h.example/p?access_token=PLANTED-B3&page=1\",\"refresh-token\":{\"v\":\"PLANTED-B4\"}}\n"
      "{\"note\":\"client_secret: PLANTED-B5\",\"repo\":\"" +
          home + "/work\"}\n");
  write_file(run / "cred" / "diagnostics.json", "helper started in " + home +
                                                    "/.config\n"
                                                    "token: PLANTED-C1\n"
                                                    "sent Authorization: Bearer PLANTED-C2\n"
                                                    "fetch from https://bob:PLANTED-C3@forge.example/r.git ok\n"
                                                    "header bearer PLANTED-C4, next\n");
  fs::create_directories(run / "cred");

  Reply r = s.call("rpc_system_export_diagnostics", Json::object());
  ASSERT_TRUE(r.ok()) << *r.error;
  fs::path dir = r.result["directory"].get<std::string>();
  EXPECT_EQ(mode_of(dir), 0700u);
  EXPECT_EQ(mode_of(dir.parent_path()), 0700u);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Telemetry preference", "telemetry.json"},
      {"MCP audit log", "mcp-audit.jsonl"},
      {"Credential helper diagnostics", "credential-helper-diagnostics.json"}};
  ASSERT_EQ(r.result["files"].size(), expected.size()) << r.result.dump();
  std::string readme = read_file(dir / "README.txt");
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const Json& f = r.result["files"][i];
    EXPECT_EQ(f["label"], expected[i].first);
    EXPECT_EQ(f["path"], expected[i].second);
    fs::path file = dir / expected[i].second;
    EXPECT_EQ(f["bytes"].get<std::uint64_t>(), fs::file_size(file));
    EXPECT_EQ(mode_of(file), 0600u) << file;
    EXPECT_THAT(readme, HasSubstr("- " + expected[i].first + ": " + std::to_string(fs::file_size(file)) + " bytes at " +
                                  expected[i].second + "\n"));
  }
  for (const auto& entry : fs::directory_iterator(dir)) {
    std::string text = read_file(entry.path());
    EXPECT_EQ(text.find("PLANTED"), std::string::npos) << entry.path() << ":\n" << text;
    EXPECT_EQ(text.find(home), std::string::npos) << entry.path() << ":\n" << text;
  }
  EXPECT_THAT(read_file(dir / "mcp-audit.jsonl"), HasSubstr("\"repo\":\"~/work\""));
  EXPECT_THAT(read_file(dir / "mcp-audit.jsonl"), HasSubstr("page=1"));
  EXPECT_THAT(read_file(dir / "credential-helper-diagnostics.json"),
              HasSubstr("https://[REDACTED]@forge.example/r.git"));
}

TEST_F(SystemCommands, AKilledBackendIsNamedInTheHealthWarnings) {
  Session& s = *session;
  // The service is the gateway's child; git-core's own keeper process bears the same name.
  auto comm_of = [](pid_t pid) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
  };
  auto parent_of = [](pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream rest(text.substr(text.rfind(')') + 2));
    std::string state;
    pid_t ppid = 0;
    rest >> state >> ppid;
    return ppid;
  };
  pid_t git_core = 0;
  for (pid_t pid : s.stack().processes())
    if (comm_of(pid) == "ostrel-git-core" && comm_of(parent_of(pid)) == "ostrel-gateway") git_core = pid;
  ASSERT_GT(git_core, 0);
  ASSERT_EQ(::kill(git_core, SIGKILL), 0);
  Json last;
  bool named = wait_until(
      [&] {
        Reply h = s.call("rpc_system_get_health", Json::object());
        if (!h.ok()) return false;
        last = h.result;
        for (const auto& w : h.result["warnings"])
          if (w.get<std::string>().find("ostrel-git-core") != std::string::npos) return true;
        return false;
      },
      std::chrono::seconds(20));
  EXPECT_TRUE(named) << last.dump();
}

}  // namespace
}  // namespace ostrel::desktop::test
