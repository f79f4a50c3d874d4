// Gateway launch: bundle and development-tree look-up, the build tool's failures, and stand-in
// gateways that exit, never answer, answer late, or are already running.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "backend/launch.h"
#include "ostrel/common/testing/temp_dir.h"
#include "support/support.h"

namespace ostrel::desktop::backend {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::StartsWith;

void write_script(const fs::path& path, const std::string& body) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
  fs::permissions(path, fs::perms::owner_all);
}

// Returns a copy, so the result outlives a temporary LaunchResult, as in
// message(err(resolve_launch_target(s))).
std::string message(const LaunchError& e) { return e.message(); }

// Returns a reference into `r`, so with a temporary argument it is good only until the end of that
// statement. When `r` holds a value instead of an error, std::get throws std::bad_variant_access
// and the test fails there.
template <class T>
const LaunchError& err(const LaunchResult<T>& r) {
  return std::get<LaunchError>(r);
}

// Points the run directory at a temporary folder for one test.
struct RunDir {
  testing::TempDir dir;
  // Built from `dir`, so it has to stay declared after it: members are initialised in declaration
  // order.
  fs::path socket = dir.path / "run" / "gateway.sock";
  // The environment belongs to the whole process, so one RunDir at a time. Each test using it
  // declares it before the first launch call, and the stubs listen on `socket` inside that same
  // folder.
  RunDir() { ::setenv("OSTREL_RUN_DIR", (dir.path / "run").c_str(), 1); }
  ~RunDir() { ::unsetenv("OSTREL_RUN_DIR"); }
};

// A program counts as present when its name leads to a regular file, directly or through a
// symbolic link. One missing name fails the whole bundle, and the message lists each missing path.
TEST(Bundle, EveryProgramMustBeARegularFile) {
  testing::TempDir dir;
  auto make_all = [&](const fs::path& folder) {
    fs::create_directories(folder);
    for (const char* name : kBundlePrograms) std::ofstream(folder / name) << "x";
  };
  make_all(dir.path / "full");
  EXPECT_TRUE(ensure_backend_bundle(dir.path / "full").ok());

  make_all(dir.path / "seven");
  fs::remove(dir.path / "seven" / "ostrel-search");
  auto seven = ensure_backend_bundle(dir.path / "seven");
  ASSERT_FALSE(seven.ok());
  EXPECT_EQ(seven.error().message, "missing backend binaries: " + (dir.path / "seven" / "ostrel-search").string());

  make_all(dir.path / "folder");
  fs::remove(dir.path / "folder" / "ostrel-gateway");
  fs::remove(dir.path / "folder" / "ostrel-mcp-sidecar");
  // A folder under the program's name still counts as missing. With the sidecar removed too, the
  // message must name both, gateway first, joined by a comma and a space.
  fs::create_directory(dir.path / "folder" / "ostrel-gateway");
  auto folder = ensure_backend_bundle(dir.path / "folder");
  ASSERT_FALSE(folder.ok());
  EXPECT_EQ(folder.error().message, "missing backend binaries: " + (dir.path / "folder" / "ostrel-gateway").string() +
                                        ", " + (dir.path / "folder" / "ostrel-mcp-sidecar").string());

  fs::create_directories(dir.path / "links");
  // Links are followed: eight links to regular files make a full bundle, while a link whose target
  // does not exist, as made below for ostrel-cred, breaks it.
  for (const char* name : kBundlePrograms) fs::create_symlink(dir.path / "full" / name, dir.path / "links" / name);
  EXPECT_TRUE(ensure_backend_bundle(dir.path / "links").ok());
  fs::remove(dir.path / "links" / "ostrel-cred");
  fs::create_symlink(dir.path / "nowhere", dir.path / "links" / "ostrel-cred");
  EXPECT_FALSE(ensure_backend_bundle(dir.path / "links").ok());
}

// Pins the order of the look-up: an explicit gateway_bin first, then a full bundle beside the
// executable, then a development tree above it, and an error when none of them fits.
TEST(LaunchTarget, ExplicitProgramBundleAndDevelopmentTree) {
  testing::TempDir dir;
  LaunchSettings s;
  s.gateway_bin = "/opt/x/ostrel-gateway";
  auto explicit_target = resolve_launch_target(s);
  auto& program = std::get<ProgramTarget>(std::get<LaunchTarget>(explicit_target));
  EXPECT_EQ(program.program, "/opt/x/ostrel-gateway");
  EXPECT_EQ(program.cwd, "/opt/x");
  // An empty path is set but has no parent folder to use as the working directory, so it is an
  // error and does not fall through to the bundle search. Only reset() turns the explicit choice
  // off.
  s.gateway_bin = "";
  EXPECT_EQ(message(err(resolve_launch_target(s))), "OSTREL_GATEWAY_BIN has no parent directory");

  // A bundle beside the executable wins.
  s.gateway_bin.reset();
  fs::create_directories(dir.path / "tree" / "core");
  std::ofstream(dir.path / "tree" / "CMakeLists.txt") << "";
  // The bundle folder lies inside the tree, so one executable path serves both cases: with eight
  // programs the bundle is chosen, with seven the tree root two levels above it.
  fs::path bin = dir.path / "tree" / "build" / "bin";
  fs::create_directories(bin);
  for (const char* name : kBundlePrograms) std::ofstream(bin / name) << "x";
  s.executable = bin / "ostrel-app-harness";
  s.search_development_tree = true;
  auto bundle = resolve_launch_target(s);
  EXPECT_EQ(std::get<ProgramTarget>(std::get<LaunchTarget>(bundle)).program, bin / "ostrel-gateway");

  // Seven of eight: the search goes on to the tree above the executable.
  fs::remove(bin / "ostrel-indexer");
  auto tree = resolve_launch_target(s);
  EXPECT_EQ(std::get<DevelopmentTree>(std::get<LaunchTarget>(tree)).root, dir.path / "tree");

  // Installed builds never search, and nothing is searched from the working directory.
  s.search_development_tree = false;
  EXPECT_THAT(message(err(resolve_launch_target(s))), StartsWith("unable to locate a local backend bundle"));
  s.search_development_tree = true;
  s.executable = dir.path / "elsewhere" / "ostrel-app-harness";
  fs::create_directories(dir.path / "elsewhere");
  fs::path cwd = fs::current_path();
  // The working directory is now a valid tree while the executable is outside it. It is
  // process-wide, so the result is kept in `none` and the old directory restored before anything
  // is asserted.
  fs::current_path(dir.path / "tree");
  auto none = resolve_launch_target(s);
  fs::current_path(cwd);
  EXPECT_THAT(message(err(none)), StartsWith("unable to locate a local backend bundle"));
}

// Runs build_dev_backend against a shell script in place of cmake, so each way a build can end is
// chosen by the script's body.
TEST(DevelopmentBuild, FailuresKeepTheLastTwentyLinesOfStandardError) {
  testing::TempDir dir;
  fs::path root = dir.path / "tree";
  fs::create_directories(root / "build");
  std::ofstream(root / "build" / "CMakeCache.txt") << "";
  LaunchSettings s;
  s.cmake = (dir.path / "cmake").string();

  write_script(dir.path / "cmake",
               "i=1; while [ $i -le 50 ]; do echo \"line $i\" >&2; i=$((i+1)); done; echo out; exit 2");
  std::string expected = "backend build failed (exit status: 2): line 31";
  for (int i = 32; i <= 50; ++i) expected += "\nline " + std::to_string(i);
  EXPECT_EQ(message(err(build_dev_backend(s, root))), expected);

  write_script(dir.path / "cmake", "echo only-out; exit 1");
  EXPECT_EQ(message(err(build_dev_backend(s, root))), "backend build failed (exit status: 1): no stderr captured");

  // A tool that reports success is not believed by its exit status alone: the programs are looked
  // for afterwards. The bundle's own error is kept as the second entry of the chain, below the
  // build's message.
  write_script(dir.path / "cmake", "exit 0");
  auto missing = build_dev_backend(s, root);
  EXPECT_EQ(message(err(missing)),
            "backend build completed but required binaries are missing in " + (root / "build" / "bin").string());
  EXPECT_THAT(err(missing).chain.at(1), StartsWith("missing backend binaries: "));

  // The tool is asked for the eight programs and finds them built.
  write_script(dir.path / "cmake",
               "echo \"$@\" > \"" + (dir.path / "args").string() + "\"; mkdir -p build/bin; for p in " +
                   "ostrel-gateway ostrel-git-core ostrel-diff-engine ostrel-indexer ostrel-search ostrel-cred "
                   "ostrel-ai-engine ostrel-mcp-sidecar; do : > build/bin/$p; done");
  auto built = build_dev_backend(s, root);
  // The streamed text is evaluated only if the assertion fails, so err() does not throw on the
  // successful result.
  ASSERT_TRUE(std::holds_alternative<fs::path>(built)) << message(err(built));
  EXPECT_EQ(std::get<fs::path>(built), root / "build" / "bin" / "ostrel-gateway");
  std::string args;
  std::getline(std::ifstream(dir.path / "args"), args);
  EXPECT_EQ(args, "--build " + (root / "build").string() +
                      " --target ostrel-gateway ostrel-git-core ostrel-diff-engine ostrel-indexer ostrel-search "
                      "ostrel-cred ostrel-ai-engine ostrel-mcp-sidecar");

  // A tool that cannot be started at all has no exit status or output to quote, so the message
  // names only the tree.
  s.cmake = (dir.path / "no-such-tool").string();
  EXPECT_EQ(message(err(build_dev_backend(s, root))), "building backend binaries from " + root.string());
}

// A stand-in gateway: `before` runs first, then it listens on the socket when `listen` is set.
std::string stub_body(const std::string& before, bool listen, const fs::path& socket) {
  std::string body = before + "\n";
  if (listen)
    body +=
        "exec python3 -c 'import socket,sys,time\ns=socket.socket(socket.AF_UNIX)\ns.bind(sys.argv[1])\n"
        "s.listen()\ntime.sleep(600)' '" +
        socket.string() + "'";
  return body;
}

TEST(GatewayLaunch, AutostartRules) {
  LaunchSettings s;
  EXPECT_TRUE(should_autostart_local_gateway(s));
  s.gateway_addr_set = true;  // even "127.0.0.1:…": a TCP gateway is never launched
  EXPECT_FALSE(should_autostart_local_gateway(s));
  // Put back, so that skip_autostart alone is what turns the launch off.
  s.gateway_addr_set = false;
  s.skip_autostart = true;
  EXPECT_FALSE(should_autostart_local_gateway(s));
  auto r = ensure_gateway_started(s);
  // A null child is a success, not an error: there is no process for the caller to manage.
  EXPECT_EQ(std::get<std::unique_ptr<GatewayChild>>(r), nullptr);
}

// An early exit is reported with its status instead of waiting for the readiness deadline. A
// program that cannot be started gets a different message, with its path.
TEST(GatewayLaunch, AGatewayThatExitsAtOnce) {
  RunDir run;
  LaunchSettings s;
  s.gateway_bin = (run.dir.path / "bin" / "ostrel-gateway").string();
  write_script(*s.gateway_bin, "exit 3");
  auto r = ensure_gateway_started(s);
  EXPECT_EQ(message(err(r)), "gateway exited before becoming ready: exit status: 3");
  s.gateway_bin = (run.dir.path / "bin" / "missing").string();
  EXPECT_EQ(message(err(ensure_gateway_started(s))), "spawning gateway from " + *s.gateway_bin);
}

TEST(GatewayLaunch, AGatewayThatNeverAnswersIsStoppedWithItsGroup) {
  RunDir run;
  LaunchSettings s;
  s.gateway_bin = (run.dir.path / "bin" / "ostrel-gateway").string();
  s.ready_deadline = 1s;
  s.probe_interval = 50ms;
  fs::path pid_file = run.dir.path / "grandchild";
  // It ignores SIGTERM, and leaves a grandchild in its group.
  write_script(*s.gateway_bin, "trap '' TERM; sleep 600 & echo $! > '" + pid_file.string() + "'; wait");
  auto r = ensure_gateway_started(s);
  EXPECT_EQ(message(err(r)), "gateway did not become ready within 1 seconds");
  // Stays 0 if the script never wrote its file, and the assertion below then stops the test before
  // the pid is used.
  pid_t grandchild = 0;
  std::ifstream(pid_file) >> grandchild;
  ASSERT_GT(grandchild, 0);
  // Polled, because the orphaned grandchild is reaped by another process, a little after it is
  // killed.
  EXPECT_TRUE(test::wait_until([&] { return !test::process_alive(grandchild); }, 5s));
}

TEST(GatewayLaunch, ALateGatewayIsManagedAndStoppedByShutdown) {
  RunDir run;
  LaunchSettings s;
  s.gateway_bin = (run.dir.path / "bin" / "ostrel-gateway").string();
  s.probe_interval = 50ms;
  // The socket appears after about 0.3 seconds, so with a probe every 50 ms the first several
  // probes fail and the launch has to keep trying.
  write_script(*s.gateway_bin, stub_body("sleep 0.3", true, run.socket));
  auto r = ensure_gateway_started(s);
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<GatewayChild>>(r)) << message(err(r));
  auto child = std::move(std::get<std::unique_ptr<GatewayChild>>(r));
  ASSERT_NE(child, nullptr);
  // Read now, because the child is moved into BackendProcess below and the pointer is null after
  // that.
  pid_t pid = child->pid();
  EXPECT_TRUE(gateway_available(run.socket));
  {
    BackendProcess backend(std::move(child));
    backend.shutdown();
    backend.shutdown();  // nothing left to stop
    EXPECT_FALSE(backend.holds_child());
  }
  // Checked at once, without polling: the gateway has to be gone by the time shutdown and the
  // destructor have returned.
  EXPECT_FALSE(test::process_alive(pid));
}

TEST(GatewayLaunch, ARunningOrDetachedGatewaySurvives) {
  RunDir run;
  LaunchSettings s;
  s.gateway_bin = (run.dir.path / "bin" / "ostrel-gateway").string();
  s.probe_interval = 50ms;
  s.detach = true;
  fs::path pid_file = run.dir.path / "detached";
  write_script(*s.gateway_bin, stub_body("echo $$ > '" + pid_file.string() + "'", true, run.socket));
  auto r = ensure_gateway_started(s);
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<GatewayChild>>(r)) << message(err(r));
  // With `detach` set the gateway is started and awaited, yet no handle comes back, so nothing in
  // this process will stop it later.
  EXPECT_EQ(std::get<std::unique_ptr<GatewayChild>>(r), nullptr);
  pid_t detached = 0;
  std::ifstream(pid_file) >> detached;
  ASSERT_GT(detached, 0);
  ASSERT_TRUE(gateway_available(run.socket));
  // Found running now: nothing is started, and nothing stops it.
  s.detach = false;
  // If the second call launched this script it would end in an error, and std::get below would
  // throw. A null child therefore shows that the running gateway was found first.
  write_script(*s.gateway_bin, "exit 9");
  auto again = ensure_gateway_started(s);
  EXPECT_EQ(std::get<std::unique_ptr<GatewayChild>>(again), nullptr);
  EXPECT_TRUE(gateway_available(run.socket));
  // Clean up the detached stand-in (it is not our child: nothing reaps it but init).
  ::kill(detached, SIGKILL);
  // A killed process cannot remove its socket file, so this passes only if availability is judged
  // by connecting and not by the file's presence.
  EXPECT_TRUE(test::wait_until([&] { return !gateway_available(run.socket); }, 5s));
}

// Only the folder of gateway_bin matters here: the gateway file itself is never created. The
// program asked for must exist there, otherwise the error gives the full path that was tried.
TEST(BinaryPath, LookedUpBesideTheGatewayProgram) {
  testing::TempDir dir;
  LaunchSettings s;
  s.gateway_bin = (dir.path / "ostrel-gateway").string();
  std::ofstream(dir.path / "ostrel-mcp-sidecar") << "";
  EXPECT_EQ(*resolve_backend_binary_path(s, "ostrel-mcp-sidecar"), dir.path / "ostrel-mcp-sidecar");
  EXPECT_EQ(resolve_backend_binary_path(s, "ostrel-git-core").error().message,
            "backend binary not found: " + (dir.path / "ostrel-git-core").string());
}

}  // namespace
}  // namespace ostrel::desktop::backend
