// The signing keys file through the harness, and agent detection against real agents: an
// ssh-agent on a socket of ours and a gpg-agent in a temporary GNUPGHOME.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "commands/security/signing_keys.h"
#include "ostrel/common/process.h"
#include "ostrel/common/testing/temp_dir.h"
#include "support/session.h"
#include "support/support.h"

namespace ostrel::desktop::test {
namespace {

namespace fs = std::filesystem;
using commands::Json;

// These tests drive the key commands through the session's call and compare the replies with
// keys.json on disk, so a change in either shows. file() is static and still reaches session, so
// the fixture's tests share that one object, and a keys file left by one test is what the next one
// finds. The agent test stands apart: it calls the detectors directly and steers them only through
// environment variables, which it must unset again because the whole process sees them.
class SigningKeys : public SessionSuite {
 protected:
  static fs::path file() { return session->stack().run / "security" / "keys.json"; }
};

TEST_F(SigningKeys, AddRemoveAndList) {
  Session& s = *session;
  Reply empty = s.call("rpc_security_list_keys", Json::object());
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(empty.result.dump(), R"({"gpg":[],"ssh":[],"x509":[]})");
  EXPECT_TRUE(fs::is_directory(file().parent_path()));
  EXPECT_FALSE(fs::exists(file()));

  // The label keeps its outer spaces on purpose: the listing below must return " L " untrimmed.
  auto add = [&](const char* kind, const char* id) {
    return s.call("rpc_security_add_key", Json{{"kind", kind}, {"id", id}, {"label", " L "}, {"path", "/k"}});
  };
  // The ssh id goes in twice, yet one removal below leaves that list empty, so no second copy
  // survives. The gpg key with the same id stays, so an id counts only within its kind.
  ASSERT_TRUE(add("ssh", "a").ok());
  ASSERT_TRUE(add("ssh", "a").ok());
  ASSERT_TRUE(add("gpg", "a").ok());
  ASSERT_TRUE(add("x509", "b").ok());
  std::string before = read_file(file());
  Reply wrong = add("GPG", "c");
  ASSERT_FALSE(wrong.ok());
  EXPECT_EQ(*wrong.error, "Unknown key kind");
  EXPECT_EQ(read_file(file()), before);

  ASSERT_TRUE(s.call("rpc_security_remove_key", Json{{"kind", "ssh"}, {"id", "a"}}).ok());
  // Removing an id that is not there is a success, not an error.
  ASSERT_TRUE(s.call("rpc_security_remove_key", Json{{"kind", "x509"}, {"id", "none"}}).ok());
  Reply listed = s.call("rpc_security_list_keys", Json::object());
  EXPECT_EQ(listed.result.dump(),
            R"({"gpg":[{"id":"a","label":" L ","path":"/k"}],"ssh":[],"x509":[{"id":"b","label":" L ","path":"/k"}]})");
  // The first 15 characters are enough to pin the two-space indented layout.
  EXPECT_EQ(read_file(file()).substr(0, 15), "{\n  \"gpg\": [\n  ");
}

TEST_F(SigningKeys, AnUnreadableFileListsEmptyButIsNeverReplaced) {
  Session& s = *session;
  // One list missing, one entry without an id, one key given twice: each is well-formed enough to
  // tempt a lenient reader.
  for (const char* text :
       {R"({"gpg": [], "ssh": []})", R"({"gpg": [{"label": "l", "path": "p"}], "ssh": [], "x509": []})",
        R"({"gpg": [], "gpg": [], "ssh": [], "x509": []})"}) {
    std::ofstream(file(), std::ios::trunc) << text;
    EXPECT_EQ(s.call("rpc_security_list_keys", Json::object()).result.dump(), R"({"gpg":[],"ssh":[],"x509":[]})");
    Reply add = s.call("rpc_security_add_key", Json{{"kind", "ssh"}, {"id", "x"}, {"label", "l"}, {"path", "p"}});
    ASSERT_FALSE(add.ok()) << text;
    EXPECT_THAT(*add.error, ::testing::HasSubstr("cannot be read"));
    EXPECT_EQ(read_file(file()), text);
  }
  // Without this the broken file would stay for whichever test of the suite runs next.
  fs::remove(file());
}

TEST(AgentDetection, EnvironmentAndRealAgents) {
  ostrel::testing::TempDir dir;
  fs::path sock = dir.path / "ssh.sock";
  ProcessRun agent;
  agent.argv = {"ssh-agent", "-a", sock.string(), "-s"};
  ProcessResult started = run_process(agent);
  ASSERT_EQ(started.exit_code, 0) << started.err;
  // The agent prints shell text such as SSH_AGENT_PID=1234; and the marker is 14 characters long,
  // so what is left up to the semicolon is the number.
  std::string pid_text = started.out.substr(started.out.find("SSH_AGENT_PID=") + 14);
  pid_text = pid_text.substr(0, pid_text.find(';'));

  struct Case {
    const char* pid;
    std::optional<std::uint32_t> expected;
  };
  ::setenv("SSH_AUTH_SOCK", sock.c_str(), 1);
  // The pid is read as a whole unsigned 32-bit number: 4294967296 is one past the largest. A bad
  // one is only dropped, and the agent still counts as running.
  for (const Case& c : {Case{"1234", 1234u}, Case{"+7", 7u}, Case{"x1", std::nullopt}, Case{"-1", std::nullopt},
                        Case{"4294967296", std::nullopt}}) {
    ::setenv("SSH_AGENT_PID", c.pid, 1);
    auto info = commands::security::detect_ssh_agent();
    EXPECT_TRUE(info.running);
    EXPECT_EQ(info.socket, sock.string());
    EXPECT_EQ(info.pid, c.expected) << c.pid;
  }
  ProcessRun kill;
  // ssh-agent puts itself in the background, so it has to be ended by the pid it printed.
  kill.argv = {"kill", pid_text};
  (void)run_process(kill);
  ::setenv("SSH_AUTH_SOCK", (dir.path / "gone").c_str(), 1);
  EXPECT_EQ(commands::security::detect_ssh_agent().message, "SSH_AUTH_SOCK was not detected.");
  ::unsetenv("SSH_AUTH_SOCK");
  ::unsetenv("SSH_AGENT_PID");

  // GPG_AGENT_INFO's three-field form, then the agent gpg itself reports.
  fs::path fake = dir.path / "S.fake";
  // A plain empty file is enough for the path to be taken from the variable.
  std::ofstream(fake) << "";
  ::setenv("GPG_AGENT_INFO", (fake.string() + ":4321:1").c_str(), 1);
  auto from_info = commands::security::detect_gpg_agent();
  EXPECT_EQ(from_info.socket, fake.string());
  EXPECT_EQ(from_info.pid, 4321u);
  ::setenv("GPG_AGENT_INFO", ":1:1", 1);
  fs::path gnupg = dir.path / "g";
  fs::create_directories(gnupg);
  fs::permissions(gnupg, fs::perms::owner_all);
  ::setenv("GNUPGHOME", gnupg.c_str(), 1);
  ProcessRun launch;
  launch.argv = {"gpgconf", "--launch", "gpg-agent"};
  ProcessResult launched = run_process(launch);
  // Where gpgconf cannot launch an agent, this half is passed over and the test still succeeds.
  if (launched.exit_code == 0) {
    auto info = commands::security::detect_gpg_agent();
    EXPECT_TRUE(info.running);
    ProcessRun ask;
    ask.argv = {"gpgconf", "--list-dirs", "agent-socket"};
    std::string expected = run_process(ask).out;
    // Drops the line break that gpgconf prints after the path.
    expected.pop_back();
    EXPECT_EQ(info.socket, expected);
    ProcessRun stop;
    // This has to run while GNUPGHOME is still set, since gpgconf finds the agent through it.
    stop.argv = {"gpgconf", "--kill", "gpg-agent"};
    (void)run_process(stop);
  }
  ::unsetenv("GNUPGHOME");
  ::unsetenv("GPG_AGENT_INFO");
}

}  // namespace
}  // namespace ostrel::desktop::test
