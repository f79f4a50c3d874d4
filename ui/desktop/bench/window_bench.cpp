// What the window adds to a command: 1,000 rpc_get_repo_epoch calls made by page script through
// the window's bridge, against the same calls through ostrel-app-harness, in one run; medians.
// Then 1,000 calls of a name no command serves, which both paths answer without the backends:
// what the bridge itself costs beside the harness's pipe.
// Both stacks stay up and the two paths take turns in rounds of 50 calls, so a change in the
// machine's load during the run weighs on both alike. Page script times each call with
// performance.now(), which this engine rounds to whole milliseconds: a median of those is a whole
// number too, so each round is also timed as one span and divided by its calls, which is exact to
// a fiftieth of that step; the added time is read from the medians of those round means.
// Run under a display from the build tree, with the programs' paths as in the tests:
//   OSTREL_REAL_GATEWAY_BIN=... OSTREL_GIT_CORE_BIN=... OSTREL_DIFF_ENGINE_BIN=... OSTREL_CRED_BIN=...
//   OSTREL_FAKE_BACKEND_BIN=... APP_HARNESS=... tests/shell/with_display.sh app_window_bench
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "shell/shell_fixture.h"
#include "support/session.h"
#include "ostrel/common/testing/bench_timing.h"

using ostrel::testing::median;

namespace {
using namespace ostrel::desktop;
using Clock = std::chrono::steady_clock;
constexpr int kCalls = 1000;
constexpr int kRound = 50;

// What is left of a stack's programs, for a run that stopped: a lost gateway and a slow one read
// differently.
std::string stack_state(const test::BundleStack& stack) {
  return std::to_string(stack.processes().size()) + " programs of the stack alive (gateway and six backends: 7)";
}

}  // namespace

int main() {
  if (!shell::init_display()) {
    std::cerr << "no display\n";
    return 1;
  }
  // The harness's stack first, opened (so its ports are bound) before the window's stack picks its own.
  test::Session session;
  std::string harness_id = session.open(session.make_repo("bench", {{"a.txt", "one\n"}}));
  test::AppInWindow app;
  if (!app.ready()) return 1;
  auto opened = test::page_invoke(app.window(), test::js("rpc_repo_open"),
                                  "{path: " + test::js(app.make_repo("bench").string()) + "}");
  if (!opened.is_object() || !opened["value"].is_object()) {
    std::cerr << "window: rpc_repo_open: " << opened.dump() << "\n";
    return 1;
  }
  std::string window_id = opened["value"]["repo_id"];
  // The epoch read goes through the gateway and git-core; a name no command serves is answered
  // by each path at once, so its added time is the window's bridge alone.
  struct Measured {
    std::string name;
    commands::Json harness_args, window_args;
    bool answered;  // false: the answer is the "not found" error, as expected
  };
  const std::vector<Measured> measured{
      {"rpc_get_repo_epoch", {{"repoId", harness_id}}, {{"repoId", window_id}}, true},
      {"rpc_not_a_command_at_all", commands::Json::object(), commands::Json::object(), false},
  };
  for (const Measured& m : measured) {
    const std::string round_script =
        "const b = window.__OSTREL_BRIDGE__; const out = []; const start = performance.now();"
        "for (let i = 0; i < " +
        std::to_string(kRound) +
        "; i++) {"
        " const t = performance.now();"
        " try { await b.invoke(" +
        test::js(m.name) + ", " + m.window_args.dump() +
        "); }"
        " catch (e) { if (" +
        (m.answered ? "true" : "!String(e).endsWith('not found')") +
        ") return {error: String(e), done: i}; }"
        " out.push((performance.now() - t) * 1000); }"
        "return {times: out, round: (performance.now() - start) * 1000};";

    std::vector<double> harness_us, window_us, harness_round_us, window_round_us;
    for (int done = 0; done < kCalls; done += kRound) {
      auto round_start = Clock::now();
      for (int i = 0; i < kRound; ++i) {
        auto t = Clock::now();
        auto reply = session.call(m.name, m.harness_args);
        harness_us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t).count());
        if (reply.ok() != m.answered) {
          std::cerr << "harness, " << m.name << " call " << done + i + 1 << ": " << reply.error.value_or("answered")
                    << "; " << stack_state(session.stack()) << "\n";
          return 1;
        }
      }
      harness_round_us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - round_start).count() /
                                 kRound);
      auto round = test::page_value(app.window(), round_script, std::chrono::minutes(5));
      if (!round.is_object() || !round.contains("times")) {
        std::cerr << "window, " << m.name << " round from call " << done + 1 << ": " << round.dump() << "; "
                  << stack_state(app.stack()) << "\n";
        return 1;
      }
      for (const auto& t : round["times"]) window_us.push_back(t.get<double>());
      window_round_us.push_back(round["round"].get<double>() / kRound);
    }
    double h = median(harness_us), w = median(window_us);
    std::printf("%s x%d each  harness median %.1f us  window median %.1f us  added %.1f us (target <= 1000)\n",
                m.name.c_str(), kCalls, h, w, w - h);
    double hr = median(harness_round_us), wr = median(window_round_us);
    std::printf("  round means (%d rounds of %d)  harness %.1f us  window %.1f us  added %.1f us (target <= 1000)\n",
                kCalls / kRound, kRound, hr, wr, wr - hr);
  }
  return 0;
}
