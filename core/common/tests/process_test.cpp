// Child programs: both outputs drained together, input fed, failures reported.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "ostrel/common/process.h"
#include "ostrel/common/process_stream.h"
#include "ostrel/common/secret_variables.h"
#include "ostrel/common/spawn.h"

using ostrel::ProcessRun;
using ostrel::run_process;

TEST(Process, LargeOutputsOnBothPipesDoNotDeadlock) {
  // 4 MiB on each pipe, interleaved, far beyond any pipe buffer.
  ProcessRun run{{"sh", "-c",
                  "head -c 4194304 /dev/zero | tr '\\0' a; head -c 4194304 /dev/zero | tr '\\0' b >&2; "
                  "head -c 1000 /dev/zero | tr '\\0' c"},
                 {},
                 std::nullopt,
                 std::nullopt};
  auto r = run_process(run);
  ASSERT_TRUE(r.started);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out.size(), 4194304u + 1000u);
  EXPECT_EQ(r.err.size(), 4194304u);
}

TEST(Process, StandardOutputCanBeTakenAsItArrives) {
  // More than a pipe holds, with standard error interleaved: every byte once, in order.
  ProcessRun run{{"sh", "-c", "seq 1 200000; echo oops >&2; seq 200001 200010"}, {}, std::nullopt, std::nullopt};
  std::string taken;
  int pieces = 0;
  run.on_output = [&](std::string_view piece) {
    taken.append(piece);
    ++pieces;
  };
  auto r = run_process(run);
  ASSERT_TRUE(r.started);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(r.out.empty());
  EXPECT_EQ(r.err, "oops\n");
  EXPECT_GT(pieces, 1);
  std::string expected;
  for (int i = 1; i <= 200010; ++i) expected += std::to_string(i) + "\n";
  EXPECT_EQ(taken, expected);
}

TEST(Process, InputCwdAndEnvironment) {
  std::string big(3 << 20, 'x');
  auto r = run_process({{"wc", "-c"}, {}, std::nullopt, big});
  EXPECT_EQ(std::stoul(r.out), big.size());

  r = run_process({{"sh", "-c", "pwd; echo \"$ONLY\"; echo \"${HOME:-none}\""},
                   "/tmp",
                   std::vector<std::string>{"ONLY=1", "PATH=/usr/bin:/bin"},
                   std::nullopt});
  EXPECT_EQ(r.out, "/tmp\n1\nnone\n");
}

TEST(Process, FailuresAreReported) {
  auto missing = run_process({{"/nonexistent/program"}, {}, std::nullopt, std::nullopt});
  EXPECT_FALSE(missing.started);
  EXPECT_EQ(missing.start_errno, ENOENT);

  auto exit3 = run_process({{"sh", "-c", "echo oops >&2; exit 3"}, {}, std::nullopt, std::nullopt});
  EXPECT_EQ(exit3.exit_code, 3);
  EXPECT_EQ(exit3.err, "oops\n");

  auto killed = run_process({{"sh", "-c", "kill -TERM $$"}, {}, std::nullopt, std::nullopt});
  EXPECT_EQ(killed.exit_code, -1);
  EXPECT_EQ(killed.term_signal, SIGTERM);

  // A child that exits without reading its input: reported, and we are not killed by SIGPIPE.
  auto unread = run_process({{"true"}, {}, std::nullopt, std::string(8 << 20, 'z')});
  EXPECT_EQ(unread.exit_code, 0);
  EXPECT_EQ(unread.input_errno, EPIPE);
}

// A watched child ends for its own reason, whatever it started ending with it: past its time
// limit (also one that closed its outputs and runs on), when cancelled, when it stalls. A child
// that ends in time, or keeps moving, is left alone.
TEST(Process, WatchedChildrenEndForTheirReason) {
  using namespace std::chrono_literals;
  struct Case {
    const char* name;
    const char* script;  // its grandchild writes the marker file unless it is ended first
    std::optional<std::chrono::milliseconds> time_limit;
    std::optional<std::chrono::milliseconds> stall_limit;
    bool cancel;
    bool timed_out, cancelled, stalled;
    int exit_code;
  };
  const Case cases[] = {
      {"past its time limit", "(sleep 2; touch \"$MARK\") & wait", 300ms, std::nullopt, false, true, false, false, -1},
      {"past its time limit, outputs closed", "exec >&- 2>&-; (sleep 2; touch \"$MARK\") & wait", 300ms, std::nullopt,
       false, true, false, false, -1},
      {"cancelled", "(sleep 2; touch \"$MARK\") & wait", std::nullopt, std::nullopt, true, false, true, false, -1},
      {"stalled", "(sleep 2; touch \"$MARK\") & wait", std::nullopt, 1000ms, false, false, false, true, -1},
      {"in time", "echo done", 10000ms, std::nullopt, false, false, false, false, 0},
      {"moving is no stall", "for i in $(seq 1 25); do printf '%4096s' x; sleep 0.1; done >/dev/null; exit 4",
       std::nullopt, 1000ms, false, false, false, false, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char folder[] = "/tmp/ostrel-watch-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string mark = std::string(folder) + "/mark";
    ProcessRun run{
        {"sh", "-c", c.script}, {}, std::vector<std::string>{"PATH=/usr/bin:/bin", "MARK=" + mark}, std::nullopt};
    run.time_limit = c.time_limit;
    run.stall_limit = c.stall_limit;
    const auto began = std::chrono::steady_clock::now();
    if (c.cancel) run.cancelled = [&] { return std::chrono::steady_clock::now() - began > 300ms; };
    auto r = run_process(run);
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.timed_out, c.timed_out);
    EXPECT_EQ(r.cancelled, c.cancelled);
    EXPECT_EQ(r.stalled, c.stalled);
    EXPECT_EQ(r.exit_code, c.exit_code);
    if (c.exit_code < 0) {
      // Had the grandchild outlived the run, it would write its marker now.
      ::sleep(3);
      EXPECT_NE(::access(mark.c_str(), F_OK), 0);
    }
    ::unlink(mark.c_str());
    ::rmdir(folder);
  }
}

// A streamed child: its output read piece by piece, its exit code and standard error's tail
// waited for, and a program that cannot start reported with its error.
TEST(Process, StreamedChildren) {
  int start_errno = 0;
  auto p = ostrel::StreamedProcess::start(
      {{"sh", "-c", "seq 1 100000; echo late >&2; exit 5"}, {}, std::nullopt, std::nullopt}, &start_errno);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(start_errno, 0);
  std::string out;
  while (p->read(out)) {}
  std::string expected;
  for (int i = 1; i <= 100000; ++i) expected += std::to_string(i) + "\n";
  EXPECT_EQ(out, expected);
  EXPECT_EQ(p->wait(), 5);
  EXPECT_EQ(p->error_output(), "late\n");

  auto missing =
      ostrel::StreamedProcess::start({{"/nonexistent/program"}, {}, std::nullopt, std::nullopt}, &start_errno);
  EXPECT_EQ(missing, nullptr);
  EXPECT_EQ(start_errno, ENOENT);
}

// Secrets (the service token, forge tokens, keys) reach our own programs only: a child that is
// not ours never sees one, whether it would inherit it or a caller listed it.
TEST(Process, SecretVariablesReachOnlyOurOwnPrograms) {
  std::vector<std::string> listed{"KEEP=1"};
  for (std::string_view name : ostrel::kSecretVariables) {
    ::setenv(std::string(name).c_str(), "secret-value", 1);
    listed.push_back(std::string(name) + "=secret-value");
  }
  struct Case {
    const char* name;
    std::optional<std::vector<std::string>> env;
    bool ours;
  } cases[] = {
      {"inherited, foreign", std::nullopt, false},
      {"listed, foreign", listed, false},
      {"inherited, ours", std::nullopt, true},
      {"listed, ours", listed, true},
  };
  for (const Case& c : cases) {
    ProcessRun run{{"env"}, {}, c.env, std::nullopt};
    run.keeps_service_token = c.ours;
    auto r = run_process(run);
    ASSERT_TRUE(r.started) << c.name;
    for (std::string_view name : ostrel::kSecretVariables) {
      EXPECT_EQ(r.out.find(std::string(name) + "=secret-value\n") != std::string::npos, c.ours)
          << c.name << " " << name;
    }
    if (c.env) { EXPECT_NE(r.out.find("KEEP=1"), std::string::npos) << c.name; }
  }
  for (std::string_view name : ostrel::kSecretVariables) ::unsetenv(std::string(name).c_str());
}

namespace {

// Reading the activity of a process tree whose members end while they are read: the kernel then
// fails reads of their /proc files, and a reading must count what is left instead of failing (a
// transfer's stall watch reads its git's tree every few hundred milliseconds).
TEST(Process, TreeActivityOfProcessesThatEndWhileReadIsNoFailure) {
  ostrel::SpawnRequest req;
  req.argv = {"/bin/sh", "-c", "while :; do for i in 1 2 3 4 5 6 7 8; do /bin/true & done; wait; done"};
  auto started = ostrel::spawn_process(req);
  ASSERT_TRUE(started.ok()) << std::strerror(started.error);
  const pid_t shell = started.pid;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  std::size_t readings = 0;
  try {
    while (std::chrono::steady_clock::now() < until) {
      (void)ostrel::process_tree_activity(shell);
      ++readings;
    }
  } catch (const std::exception& e) { ADD_FAILURE() << "reading " << readings << " failed: " << e.what(); }
  ::kill(shell, SIGKILL);
  int status = 0;
  ::waitpid(shell, &status, 0);
  EXPECT_GT(ostrel::process_tree_activity(::getpid()), 0u);
  EXPECT_EQ(ostrel::process_tree_activity(shell), 0u);  // gone: nothing
}

}  // namespace
