// What the window adds to a command: 1,000 rpc_get_repo_epoch calls made by page script through
// the window's bridge, against the same calls through ostrel-app-harness, in one run; medians.
// Run under a display from the build tree, with the programs' paths as in the tests:
//   OSTREL_REAL_GATEWAY_BIN=... OSTREL_GIT_CORE_BIN=... OSTREL_DIFF_ENGINE_BIN=... OSTREL_CRED_BIN=...
//   OSTREL_FAKE_BACKEND_BIN=... APP_HARNESS=... app_window_bench
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>

#include "shell/shell_fixture.h"
#include "support/session.h"

namespace {
using namespace ostrel::desktop;
using Clock = std::chrono::steady_clock;
constexpr int kCalls = 1000;

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main() {
  if (!shell::init_display()) {
    std::cerr << "no display\n";
    return 1;
  }
  std::vector<double> harness_us;
  {
    test::Session session;
    auto repo = session.make_repo("bench", {{"a.txt", "one\n"}});
    std::string id = session.open(repo);
    for (int i = 0; i < kCalls; ++i) {
      auto t = Clock::now();
      auto reply = session.call("rpc_get_repo_epoch", commands::Json{{"repoId", id}});
      harness_us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t).count());
      if (!reply.ok()) {
        std::cerr << "harness: " << *reply.error << "\n";
        return 1;
      }
    }
  }
  std::vector<double> window_us;
  {
    test::AppInWindow app;
    if (!app.ready()) return 1;
    auto repo = app.make_repo("bench");
    auto opened = test::page_invoke(app.window(), test::js("rpc_repo_open"), "{path: " + test::js(repo.string()) + "}");
    std::string id = opened["value"]["repo_id"];
    auto times = test::page_value(app.window(),
                                  "const b = window.__OSTREL_BRIDGE__; const out = [];"
                                  "for (let i = 0; i < " + std::to_string(kCalls) + "; i++) {"
                                  " const t = performance.now(); await b.invoke('rpc_get_repo_epoch', {repoId: " +
                                      test::js(id) + "}); out.push((performance.now() - t) * 1000); }"
                                      "return out;",
                                  std::chrono::minutes(5));
    for (const auto& t : times) window_us.push_back(t.get<double>());
  }
  double h = median(harness_us), w = median(window_us);
  std::printf("rpc_get_repo_epoch x%d  harness median %.1f us  window median %.1f us  added %.1f us (target <= 1000)\n",
              kCalls, h, w, w - h);
  return 0;
}
