// Supervision of real child processes: small scripts stand in for the backends.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <fstream>
#include <thread>

#include "supervisor/supervisor.h"
#include "support/harness.h"

namespace ostrel::gateway::test {
namespace {

using namespace supervisor;

using namespace std::chrono_literals;

std::filesystem::path script(const TempDir& dir, const std::string& name, const std::string& body) {
  auto path = dir.path / name;
  std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  return path;
}

std::optional<ServiceState> record(const SupervisorHandle& h, const std::string& name) {
  for (auto& s : h.snapshot())
    if (s.name == name) return s;
  return std::nullopt;
}

const SupervisorTiming kFast{50ms, 200ms, 300ms};

TEST(Supervisor, FailedLaunchesAndEndingsAreRecordedAndRetriedWithGrowingPauses) {
  TempDir dir;
  std::filesystem::create_directory(dir.path / "a-directory");
  struct Case {
    const char* name;
    std::filesystem::path program;
    std::string reason;
  };
  std::vector<Case> cases = {
      {"non-zero exit", script(dir, "exits-3", "exit 3"), "exit status exit status: 3"},
      // A crash's reason keeps its fixed wording; a clean exit's names the status once.
      {"clean exit is not final", script(dir, "exits-0", "exit 0"), "exit status: 0"},
      {"missing program", dir.path / "not-there", "No such file or directory (os error 2)"},
      {"missing on PATH", "ostrel-no-such-backend-program", "No such file or directory (os error 2)"},
      {"not a program", dir.path / "a-directory", "Permission denied (os error 13)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SupervisorHandle handle;
    {
      Supervisor sup(handle, kFast);
      sup.start_service("svc", c.program);
      ASSERT_TRUE(wait_until([&] { return record(handle, "svc")->restarts >= 4; }, 10s));
    }
    auto r = record(handle, "svc");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->last_error.value_or(""), c.reason);
    EXPECT_NE(r->status, ServiceStatus::Running);
    EXPECT_EQ(r->backoff, std::chrono::nanoseconds(200ms));  // 50, 100, 200, then capped
    EXPECT_TRUE(r->last_start.has_value());
  }
}

TEST(Supervisor, KilledBackendIsRestartedAfterThePause) {
  TempDir dir;
  SupervisorHandle handle;
  Supervisor sup(handle, SupervisorTiming{1500ms, 30s, 300ms});
  sup.start_service("svc", script(dir, "long", "exec sleep 60"));
  ASSERT_TRUE(wait_until([&] { return sup.child_pid("svc").has_value(); }, 5s));
  pid_t first = *sup.child_pid("svc");
  ::kill(first, SIGKILL);
  ASSERT_TRUE(wait_until([&] { return record(handle, "svc")->status == ServiceStatus::Failed; }, 5s));
  auto failed = record(handle, "svc");
  EXPECT_EQ(failed->last_error.value_or(""), "exit status signal: 9 (SIGKILL)");
  EXPECT_EQ(failed->restarts, 1u);
  ASSERT_TRUE(wait_until([&] { return sup.child_pid("svc").value_or(first) != first; }, 5s));
  EXPECT_TRUE(wait_until([&] { return record(handle, "svc")->status == ServiceStatus::Running; }, 5s));
  EXPECT_FALSE(record(handle, "svc")->last_error.has_value());
}

// Crashes in a row double the pause; a run longer than the healthy period starts it over.
TEST(Supervisor, PauseStartsOverAfterAHealthyRun) {
  TempDir dir;
  const auto flag = dir.path / "crash-fast";
  // Crashes at once while the flag exists, else runs until it is killed.
  auto program = script(dir, "svc", "[ -e '" + flag.string() + "' ] && exit 3\nexec sleep 60");
  std::ofstream(flag).put('x');
  SupervisorHandle handle;
  Supervisor sup(handle, SupervisorTiming{20ms, 30s, 300ms, 500ms});
  sup.start_service("svc", program);
  ASSERT_TRUE(wait_until([&] { return record(handle, "svc")->restarts >= 4; }, 10s));
  std::filesystem::remove(flag);
  ASSERT_TRUE(wait_until([&] { return sup.child_pid("svc").has_value(); }, 10s));
  auto grown = record(handle, "svc")->backoff;
  EXPECT_GE(grown, std::chrono::nanoseconds(160ms));  // 20, 40, 80, 160, ...
  pid_t healthy = *sup.child_pid("svc");
  // Past the healthy period (the child's own start is the earliest it could have begun).
  std::this_thread::sleep_for(600ms);
  ::kill(healthy, SIGKILL);
  ASSERT_TRUE(wait_until([&] { return sup.child_pid("svc").value_or(healthy) != healthy; }, 10s));
  EXPECT_EQ(record(handle, "svc")->backoff, std::chrono::nanoseconds(20ms));
}

// The pauses a person waits through in a crash loop: the first relaunches come within a few
// seconds each, and only a loop that goes on grows to the long pause.
TEST(Supervisor, RestartPausesStayShortForTheFirstRelaunches) {
  const SupervisorTiming defaults;
  struct Case {
    SupervisorTiming timing;
    std::vector<std::chrono::milliseconds> pauses;  // after failure 1, 2, ...
  };
  const std::vector<Case> cases = {
      {defaults, {1s, 2s, 2s, 2s, 2s, 4s, 8s, 16s, 30s, 30s}},
      {SupervisorTiming{50ms, 200ms, 300ms}, {50ms, 100ms, 200ms, 200ms, 200ms, 200ms}},
      {SupervisorTiming{3s, 30s, 300ms, 60s, 2, 2s}, {3s, 3s, 6s, 12s, 24s, 30s}},
      {SupervisorTiming{1s, 30s, 300ms, 60s, 0, 2s}, {1s, 2s, 4s, 8s, 16s, 30s}},
  };
  for (const Case& c : cases) {
    for (unsigned n = 1; n <= c.pauses.size(); ++n)
      EXPECT_EQ(restart_pause(n, c.timing), c.pauses[n - 1])
          << "failure " << n << " of " << c.timing.first_pause.count();
  }
  EXPECT_EQ(restart_pause(4000000000u, defaults), 30s);
  std::chrono::milliseconds waited{0};
  for (unsigned n = 1; n <= 5; ++n) waited += restart_pause(n, defaults);
  EXPECT_LE(waited, 10s);  // five crashes in a row: back within seconds, not after half a minute
}

// A backend that crashes at once, again and again: its fifth relaunch still follows a short pause
// (a doubling pause would have reached 320 ms there).
TEST(Supervisor, ACrashLoopIsRelaunchedQuicklyAtFirst) {
  TempDir dir;
  SupervisorHandle handle;
  const SupervisorTiming timing{20ms, 5s, 300ms, 60s, 5, 100ms};
  Supervisor sup(handle, timing);
  sup.start_service("svc", script(dir, "crashes", "exit 3"));
  ASSERT_TRUE(wait_until([&] { return record(handle, "svc")->restarts >= 5; }, 10s));
  auto r = record(handle, "svc");
  EXPECT_EQ(r->last_error.value_or(""), "exit status exit status: 3");
  EXPECT_EQ(std::chrono::nanoseconds(restart_pause(r->restarts, timing)), r->backoff);
  EXPECT_LE(r->backoff, std::chrono::nanoseconds(200ms)) << r->restarts << " restarts";
}

TEST(Supervisor, StoppingEndsChildrenThatIgnoreSigterm) {
  TempDir dir;
  SupervisorHandle handle;
  pid_t stubborn, polite;
  auto t0 = std::chrono::steady_clock::now();
  // The marker tells that the trap is set: a SIGTERM before that would end the script at once.
  auto stubborn_program = script(
      dir, "stubborn", "trap '' TERM\ntouch '" + (dir.path / "trapped").string() + "'\nwhile :; do sleep 0.05; done");
  auto polite_program = script(dir, "polite", "exec sleep 60");
  {
    Supervisor sup(handle, kFast);
    sup.start_service("stubborn", stubborn_program);
    sup.start_service("polite", polite_program);
    ASSERT_TRUE(wait_until([&] { return sup.child_pid("stubborn") && sup.child_pid("polite"); }, 5s));
    ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(dir.path / "trapped"); }, 5s));
    stubborn = *sup.child_pid("stubborn");
    polite = *sup.child_pid("polite");
    t0 = std::chrono::steady_clock::now();
  }
  EXPECT_GE(std::chrono::steady_clock::now() - t0, 300ms);  // the grace before SIGKILL
  EXPECT_FALSE(process_alive(stubborn));
  EXPECT_FALSE(process_alive(polite));
  EXPECT_TRUE(child_pids(stubborn).empty());
}

TEST(Supervisor, BackendsInheritOnlyTheStandardStreams) {
  TempDir dir;
  auto program = script(dir, "holder", "exec sleep 60");
  int p[2];
  ASSERT_EQ(::pipe(p), 0);  // deliberately inheritable
  SupervisorHandle handle;
  Supervisor sup(handle, kFast);
  sup.start_service("holder", program);
  ASSERT_TRUE(wait_until([&] { return handle.snapshot()[0].status == ServiceStatus::Running; }, 5s));
  ::close(p[1]);
  pollfd pfd{p[0], POLLIN, 0};
  // End of file only when no process, the backend included, holds the write end.
  ASSERT_EQ(::poll(&pfd, 1, 5000), 1);
  char c;
  EXPECT_EQ(::read(p[0], &c, 1), 0);
  ::close(p[0]);
}

TEST(Supervisor, ProgramPathPrefersTheGatewaysOwnFolder) {
  // The test binary sits next to ostrel-gateway in the build tree.
  auto self = std::filesystem::read_symlink("/proc/self/exe");
  EXPECT_EQ(resolve_service_path("ostrel-gateway"), self.parent_path() / "ostrel-gateway");
  EXPECT_EQ(resolve_service_path("ostrel-no-such-backend-program"), "ostrel-no-such-backend-program");
}

TEST(Supervisor, WaitStatusDescriptions) {
  EXPECT_EQ(describe_wait_status(3 << 8), "exit status: 3");
  EXPECT_EQ(describe_wait_status(SIGKILL), "signal: 9 (SIGKILL)");
  EXPECT_EQ(describe_wait_status(SIGABRT | 0x80), "signal: 6 (SIGABRT) (core dumped)");
}

TEST(Supervisor, RegisteringAgainKeepsTheRecord) {
  SupervisorHandle handle;
  handle.register_service("svc");
  handle.mark_failure("svc", "boom", 4s);
  handle.register_service("svc");
  handle.mark_running("nobody");  // no record: nothing happens
  auto all = handle.snapshot();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].restarts, 1u);
  EXPECT_EQ(all[0].last_error.value_or(""), "boom");
  EXPECT_EQ(all[0].backoff, std::chrono::nanoseconds(4s));
}

}  // namespace
}  // namespace ostrel::gateway::test
