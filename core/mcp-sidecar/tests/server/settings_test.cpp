// Settings from the environment as a host configures them, and the command line: where the audit
// log goes, when it is off, what counts as a configured gateway, and a bad signing key.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include <string>
#include <vector>

#include "ostrel/common/atomic_file.h"
#include "ostrel/common/testing/other_user.h"
#include "ostrel/common/testing/temp_dir.h"
#include "ostrel/common/unique_fd.h"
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
      write_file_atomic(dir.path / "bad.pem", "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n", 0600)
          .ok());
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

// An audit log or signing key at a path the host's configuration names may lie in a folder that
// other local users share or own. What one of them put there first is never used: appending to
// their file would hand them every line to read or rewrite, a link of theirs would send our lines
// into a file of ours, a pipe would hang every call, and a key they can read lets them sign lines.
// The answers stay the same throughout; each refusal is said on standard error.
TEST(SidecarSettings, AuditFilesAnotherUserPlantedAreNotUsed) {
  if (!ostrel::testing::can_act_as_other_user()) GTEST_SKIP() << "acting as another user needs root";
  ostrel::testing::TempDir dir;
  ::chmod(dir.path.c_str(), 0755);              // the other user may reach the folders below
  const fs::path shared = dir.path / "shared";  // as /tmp: everybody's, sticky
  const fs::path theirs = shared / "theirs";    // the other user's own folder
  fs::create_directories(shared);
  ::chmod(shared.c_str(), 01777);
  const fs::path ours = dir.path / "ours.txt";
  ASSERT_TRUE(write_file_atomic(ours, "mine\n", 0600).ok());
  ASSERT_TRUE(ostrel::testing::as_other_user([&] { return ::mkdir(theirs.c_str(), 0755) == 0; }));
  run_command({"openssl", "genpkey", "-algorithm", "ed25519", "-out", (dir.path / "key.pem").string()});
  const std::string key = *read_file(dir.path / "key.pem");
  auto reference = run_sidecar({{}, {{"OSTREL_MCP_AUDIT_DISABLED", ""}}, kStatusCall});

  auto plant_file = [&](const fs::path& file, std::string_view text, mode_t mode) {
    return [=, text = std::string(text)] {
      UniqueFd f{::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL, mode)};
      return f.fd >= 0 && ::fchmod(f.fd, mode) == 0 && write_all(f.fd, text) == 0;
    };
  };
  struct Case {
    const char* name;
    fs::path log;
    std::function<bool()> plant;  // as the other user
    std::string refusal;          // the end of what standard error says
    bool sign = false;
    fs::path key;  // the signing key, when it is the planted thing
  };
  const std::vector<Case> cases = {
      {"their file at the log's name",
       shared / "a.jsonl",
       plant_file(shared / "a.jsonl", "", 0666),
       (shared / "a.jsonl").string() + ": it is owned by another user",
       false,
       {}},
      {"their file at the log's name, signing",
       shared / "b.jsonl",
       plant_file(shared / "b.jsonl", "", 0666),
       (shared / "b.jsonl").string() + ": it is owned by another user",
       true,
       {}},
      {"their link to a file of ours",
       theirs / "c.jsonl",
       [&] { return ::symlink(ours.c_str(), (theirs / "c.jsonl").c_str()) == 0; },
       (theirs / "c.jsonl").string() + ": it is a symbolic link",
       false,
       {}},
      {"their link to a file of ours, signing",
       theirs / "d.jsonl",
       [&] { return ::symlink(ours.c_str(), (theirs / "d.jsonl").c_str()) == 0; },
       (theirs / "d.jsonl").string() + ": it is a symbolic link",
       true,
       {}},
      {"their pipe at the log's name",
       shared / "e.jsonl",
       [&] { return ::mkfifo((shared / "e.jsonl").c_str(), 0666) == 0; },
       (shared / "e.jsonl").string() + ": it is not a regular file",
       false,
       {}},
      {"their copy of a key", dir.path / "f.jsonl", plant_file(shared / "their.pem", key, 0644),
       "audit signing disabled for this session (" + (shared / "their.pem").string() +
           "): cannot read audit signing key file: " + (shared / "their.pem").string() + " is owned by another user",
       true, shared / "their.pem"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(ostrel::testing::as_other_user(c.plant));
    struct stat before {};
    ::lstat(c.log.c_str(), &before);
    std::map<std::string, std::string> env{{"OSTREL_MCP_AUDIT_LOG", c.log.string()}};
    if (c.sign) env["OSTREL_MCP_AUDIT_SIGN_KEY"] = (c.key.empty() ? dir.path / "key.pem" : c.key).string();
    auto result = run_sidecar({{}, env, kStatusCall});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.out, reference.out);
    EXPECT_NE(result.err.find(c.refusal + "\n"), std::string::npos) << result.err;
    EXPECT_EQ(*read_file(ours), "mine\n");
    if (c.key.empty()) {
      struct stat after {};
      ::lstat(c.log.c_str(), &after);
      EXPECT_EQ(after.st_size, before.st_size) << "nothing lands in their file";
      EXPECT_FALSE(fs::exists(fs::path(c.log.string() + ".seal")));
    } else {
      // The line is written, unsigned: a signature their key made proves nothing.
      auto lines = answer_lines(*read_file(c.log));
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_FALSE(lines[0].contains("signature"));
    }
  }

  // A key of ours that others may read is refused alike; our own 0600 key signs.
  ASSERT_TRUE(write_file_atomic(dir.path / "open.pem", key, 0644).ok());
  for (auto [file, refused] : {std::pair{dir.path / "open.pem", true}, std::pair{dir.path / "key.pem", false}}) {
    const fs::path log = dir.path / ("g-" + file.stem().string() + ".jsonl");
    auto result = run_sidecar(
        {{}, {{"OSTREL_MCP_AUDIT_LOG", log.string()}, {"OSTREL_MCP_AUDIT_SIGN_KEY", file.string()}}, kStatusCall});
    EXPECT_EQ(result.out, reference.out);
    EXPECT_EQ(result.err, refused ? "ostrel-mcp-sidecar: audit signing disabled for this session (" + file.string() +
                                        "): cannot read audit signing key file: " + file.string() +
                                        " is open to other users (mode 0644)\n"
                                  : "");
    EXPECT_EQ(answer_lines(*read_file(log)).at(0).contains("signature"), !refused);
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
