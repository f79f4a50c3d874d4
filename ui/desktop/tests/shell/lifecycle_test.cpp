// The real ostrel-app with the real gateway and backends: closing its window or killing it leaves
// no gateway or backend running and every port free.
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "shell_fixture.h"

namespace ostrel::desktop::test {
namespace {

// The built application is run as a separate process and judged only from outside: its window, its
// exit status, its stderr, the processes of its stack and whether its ports can be bound. One test
// runs twice, ending the application by closing the window or by SIGKILL, and then waits for
// everything behind it to go. The other two make the start fail and expect status 1 with one exact
// message.
std::optional<std::string> find_window(const std::string& pid) {
  ProcessRun run;
  // With --all both the pid and the title must match, and the anchors rule out longer titles.
  run.argv = {"xdotool", "search", "--all", "--pid", pid, "--name", "^Ostrel$"};
  auto result = run_process(run);
  if (result.exit_code != 0 || result.out.empty()) return std::nullopt;
  // xdotool prints one window id a line; the first is enough.
  return result.out.substr(0, result.out.find('\n'));
}

bool port_free(const std::string& address) {
  int port = std::stoi(address.substr(address.rfind(':') + 1));
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // With this option, closed connections still in TIME_WAIT do not make the port look taken, while
  // a live listener still does.
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

class ShellLifecycle : public ::testing::TestWithParam<std::string> {};

TEST_P(ShellLifecycle, NothingOfTheBackendOutlivesTheApp) {
  BundleStack stack({{"ostrel-gateway", env_or_empty("OSTREL_REAL_GATEWAY_BIN")},
                     {"ostrel-git-core", env_or_empty("OSTREL_GIT_CORE_BIN")},
                     {"ostrel-diff-engine", env_or_empty("OSTREL_DIFF_ENGINE_BIN")},
                     {"ostrel-cred", env_or_empty("OSTREL_CRED_BIN")}});
  Env env = stack.env;
  // Keeps the application's data inside the stack's directory, where the last check looks for it.
  env["XDG_DATA_HOME"] = (stack.dir / "data").string();
  HarnessProcess app(env_or_empty("OSTREL_APP_BIN"), env);
  std::string pid = std::to_string(app.pid());
  std::optional<std::string> window;
  ASSERT_TRUE(wait_until([&] { return (window = find_window(pid)).has_value(); }, 120s)) << app.stderr_text();
  // Shows that there was something to clean up; otherwise the empty list expected later would mean
  // nothing.
  ASSERT_FALSE(stack.processes().empty());
  if (GetParam() == "close") {
    ProcessRun close;
    // This asks the window to close, as a user would, so a normal exit with status 0 is expected.
    close.argv = {"wmctrl", "-i", "-c", *window};
    ASSERT_EQ(run_process(close).exit_code, 0);
    EXPECT_EQ(app.wait(30s), 0) << app.stderr_text();
  } else {
    ::kill(app.pid(), SIGKILL);
    // After SIGKILL the application can run no cleanup of its own, and its status says nothing
    // useful, so it is only collected.
    app.wait(30s);
  }
  // The other processes may end a little after the application, hence the polling.
  EXPECT_TRUE(wait_until([&] { return stack.processes().empty(); }, 20s)) << stack.processes().size() << " left";
  for (const char* name : {"OSTREL_GIT_CORE_ADDR", "OSTREL_DIFF_ENGINE_ADDR", "OSTREL_CRED_ADDR", "OSTREL_INDEXER_ADDR",
                           "OSTREL_SEARCH_ADDR", "OSTREL_AI_ENGINE_ADDR"})
    EXPECT_TRUE(wait_until([&] { return port_free(*stack.env[name]); }, 10s)) << name;
  EXPECT_TRUE(std::filesystem::exists(stack.dir / "data" / "Ostrel" / "webview"));
}

INSTANTIATE_TEST_SUITE_P(Ends, ShellLifecycle, ::testing::Values("close", "kill"));

// A gateway that cannot start ends the application with the reason and a failing status: a
// launcher or a script must not read a start that showed no window as a success.
TEST(ShellStart, AGatewayThatCannotStartEndsWithAFailingStatus) {
  BundleStack stack({{"ostrel-gateway", env_or_empty("OSTREL_REAL_GATEWAY_BIN")}});
  Env env = stack.env;
  env["XDG_DATA_HOME"] = (stack.dir / "data").string();
  const std::filesystem::path stub = stack.dir / "gateway-stub";
  std::ofstream(stub) << "#!/bin/sh\nexit 3\n";
  // The stub is started as a program, so it needs the execute bit.
  std::filesystem::permissions(stub, std::filesystem::perms::owner_all);
  env["OSTREL_GATEWAY_BIN"] = stub.string();
  HarnessProcess app(env_or_empty("OSTREL_APP_BIN"), env);
  int status = app.wait(60s);
  // The gateway's own status 3 appears only in the message; the application itself must exit
  // normally with 1.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_EQ(app.stderr_text(), "Failed to start Ostrel: gateway exited before becoming ready: exit status: 3\n");
}

// A mistyped update feed port stops a development build before anything starts, rather than
// falling back to the default port another run may be serving.
TEST(ShellStart, AMistypedFeedPortStartsNothing) {
  if (!OSTREL_DEVELOPMENT_BUILD) GTEST_SKIP() << "a release build reads no feed port";
  BundleStack stack({{"ostrel-gateway", env_or_empty("OSTREL_REAL_GATEWAY_BIN")},
                     {"ostrel-git-core", env_or_empty("OSTREL_GIT_CORE_BIN")},
                     {"ostrel-diff-engine", env_or_empty("OSTREL_DIFF_ENGINE_BIN")},
                     {"ostrel-cred", env_or_empty("OSTREL_CRED_BIN")}});
  Env env = stack.env;
  env["XDG_DATA_HOME"] = (stack.dir / "data").string();
  // The last character is the letter O. A parser that stops at the first non-digit would accept
  // this as 1455.
  env["OSTREL_DEV_UPDATE_PORT"] = "1455O";
  HarnessProcess app(env_or_empty("OSTREL_APP_BIN"), env);
  int status = app.wait(30s);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_EQ(app.stderr_text(),
            "Failed to start Ostrel: OSTREL_DEV_UPDATE_PORT must be a port from 1 to 65535, not \"1455O\"\n");
  // All the real binaries were on offer, so an empty list shows that the check comes before any of
  // them is started.
  EXPECT_TRUE(stack.processes().empty());
}

}  // namespace
}  // namespace ostrel::desktop::test
