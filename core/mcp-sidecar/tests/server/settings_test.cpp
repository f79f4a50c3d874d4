// Settings from the environment as a host configures them, and the command line: where the audit
// log goes, when it is off, what counts as a configured gateway, and a bad signing key.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "ostrel/common/atomic_file.h"
#include "ostrel/common/testing/temp_dir.h"
#include "support/sidecar.h"

namespace ostrel::mcp_sidecar {
namespace {

using nlohmann::json;
using testing::answer_lines;
using testing::run_command;
using testing::run_sidecar;
namespace fs = std::filesystem;

const std::string kStatusCall =
    R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"repo.status","arguments":{}}})"
    "\n";

int error_code_of(const std::string& out) {
  auto answers = answer_lines(out);
  return json::parse(answers.at(0)["result"]["content"][0]["text"].get<std::string>())["error"]["code"];
}

TEST(SidecarSettings, AuditLogPlacementAndGateway) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;  // "{dir}" stands for the temporary folder
    const char* log;                         // where the line must land, "" for nowhere
    int code;                                // the repo.status refusal: 10001 or 10002
  };
  const std::vector<Case> cases = {
      {"run directory", {{"OSTREL_RUN_DIR", "{dir}/run"}}, "run/audit/mcp.jsonl", 10001},
      {"home without run directory", {{"HOME", "{dir}/home"}}, "home/.local/share/Ostrel/run/audit/mcp.jsonl", 10001},
      {"explicit log in a missing folder",
       {{"OSTREL_RUN_DIR", "{dir}/run"}, {"OSTREL_MCP_AUDIT_LOG", "{dir}/deep/er/a.jsonl"}},
       "deep/er/a.jsonl",
       10001},
      {"disabled even as 0",
       {{"OSTREL_RUN_DIR", "{dir}/run"}, {"OSTREL_MCP_AUDIT_LOG", "{dir}/a.jsonl"}, {"OSTREL_MCP_AUDIT_DISABLED", "0"}},
       "",
       10001},
      {"empty gateway address counts",
       {{"OSTREL_RUN_DIR", "{dir}/run"}, {"OSTREL_GATEWAY_ADDR", ""}},
       "run/audit/mcp.jsonl",
       10002},
      {"gateway URL counts",
       {{"OSTREL_RUN_DIR", "{dir}/run"}, {"OSTREL_GATEWAY_URL", "x"}},
       "run/audit/mcp.jsonl",
       10002},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ostrel::testing::TempDir dir;
    std::map<std::string, std::string> env;
    for (auto [key, value] : c.env) {
      if (auto at = value.find("{dir}"); at != std::string::npos) value.replace(at, 5, dir.path.string());
      env[key] = value;
    }
    auto result = run_sidecar({{}, env, kStatusCall});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(error_code_of(result.out), c.code);
    std::vector<fs::path> files;
    for (const auto& item : fs::recursive_directory_iterator(dir.path)) {
      if (item.is_regular_file()) files.push_back(fs::relative(item.path(), dir.path));
    }
    if (*c.log) {
      ASSERT_EQ(files, std::vector<fs::path>{c.log});
      EXPECT_EQ(fs::status(dir.path / c.log).permissions() & fs::perms::all,
                fs::perms::owner_read | fs::perms::owner_write);
      EXPECT_EQ(json::parse(*read_file(dir.path / c.log))["tool"], "repo.status");
    } else {
      EXPECT_TRUE(files.empty());
    }
  }
}

// An account with no home has no run directory: the session goes on without its audit log, and
// says so.
TEST(SidecarSettings, NoRunDirectoryIsToldAndChangesNoAnswer) {
  if (::geteuid() != 0 || !fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "needs root and setpriv";
  auto reference = run_sidecar({{}, {{"OSTREL_MCP_AUDIT_DISABLED", ""}}, kStatusCall});
  auto result = run_sidecar({{}, {}, kStatusCall}, {"setpriv", "--reuid=54321", "--regid=54321", "--clear-groups"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.err, "ostrel-mcp-sidecar: audit log disabled for this session: home directory not found\n");
  EXPECT_EQ(result.out, reference.out);
}

TEST(SidecarSettings, BadKeyOrLogNeverChangesTheAnswer) {
  ostrel::testing::TempDir dir;
  EXPECT_TRUE(write_file_atomic(dir.path / "file", "").ok());
  const std::string missing_key = (dir.path / "no-key.pem").string();
  auto reference = run_sidecar({{}, {{"OSTREL_MCP_AUDIT_DISABLED", ""}}, kStatusCall});
  auto result = run_sidecar(
      {{},
       {{"OSTREL_MCP_AUDIT_LOG", (dir.path / "a.jsonl").string()}, {"OSTREL_MCP_AUDIT_SIGN_KEY", missing_key}},
       kStatusCall + kStatusCall});
  EXPECT_EQ(result.err.rfind("ostrel-mcp-sidecar: audit signing disabled for this session (" + missing_key +
                                 "): cannot read audit signing key file: ",
                             0),
            0u)
      << result.err;
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1);
  EXPECT_EQ(result.out, reference.out + reference.out);
  for (const auto& line : answer_lines(*read_file(dir.path / "a.jsonl"))) EXPECT_FALSE(line.contains("signature"));

  EXPECT_TRUE(
      write_file_atomic(dir.path / "bad.pem", "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n").ok());
  auto bad_key = run_sidecar(
      {{}, {{"OSTREL_MCP_AUDIT_DISABLED", ""}, {"OSTREL_MCP_AUDIT_SIGN_KEY", (dir.path / "bad.pem").string()}}, ""});
  EXPECT_NE(bad_key.err.find("audit signing key is not a valid PEM PKCS8 Ed25519 key: "), std::string::npos)
      << bad_key.err;

  // A log where a file stands in for its folder: answered the same, and each line that could not
  // be written is reported on standard error, signed or not.
  for (bool signing : {false, true}) {
    SCOPED_TRACE(signing ? "signing" : "not signing");
    if (signing) run_command({"openssl", "genpkey", "-algorithm", "ed25519", "-out", (dir.path / "key.pem").string()});
    std::map<std::string, std::string> env{{"OSTREL_MCP_AUDIT_LOG", (dir.path / "file" / "a.jsonl").string()}};
    if (signing) env["OSTREL_MCP_AUDIT_SIGN_KEY"] = (dir.path / "key.pem").string();
    auto unwritable = run_sidecar({{}, env, kStatusCall + kStatusCall});
    EXPECT_EQ(unwritable.out, reference.out + reference.out);
    EXPECT_EQ(std::count(unwritable.err.begin(), unwritable.err.end(), '\n'), 2) << unwritable.err;
    EXPECT_EQ(unwritable.err.rfind("ostrel-mcp-sidecar: audit line not written: ", 0), 0u) << unwritable.err;
    EXPECT_NE(unwritable.err.find((dir.path / "file").string()), std::string::npos) << unwritable.err;
  }
}

TEST(SidecarCommandLine, HelpAndUnknownSubcommands) {
  const std::string usage =
      "ostrel-mcp-sidecar \u2014 MCP server (stdio) and audit log verifier\n\nUSAGE:\n"
      "  ostrel-mcp-sidecar                        Run the MCP server on stdin/stdout\n"
      "  ostrel-mcp-sidecar verify-audit <jsonl> --pubkey <pem>\n"
      "Verify the signature of every entry in an audit JSONL file\n\nENVIRONMENT:\n"
      "  OSTREL_MCP_AUDIT_LOG       Path to the JSONL audit log (enables auditing)\n"
      "  OSTREL_MCP_AUDIT_SIGN_KEY  Path to PEM PKCS8 Ed25519 private key for per-install signing\n\n";
  for (const char* help : {"-h", "help", "--help"}) {
    auto result = run_sidecar({{help, "more"}, {}, ""});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.err, usage);
    EXPECT_EQ(result.out, "");
  }
  for (const char* other : {"HELP", "-help", "serve"}) {
    auto result = run_sidecar({{other}, {}, ""});
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_EQ(result.err, "ostrel-mcp-sidecar: unknown subcommand '" + std::string(other) + "'\n" + usage);
  }
}

}  // namespace
}  // namespace ostrel::mcp_sidecar
