// Pull and push of one commit over a loopback `git daemon` through the harness, against git pull
// and git push doing the same on a twin clone; then a fetch and a push that find everything up to
// date, against git fetch and git push. The remote holds 2,000 branches. Median of several rounds
// each.
// Run from the build tree with the programs' paths in the environment, as the tests get them:
//   OSTREL_REAL_GATEWAY_BIN=... OSTREL_GIT_CORE_BIN=... OSTREL_DIFF_ENGINE_BIN=... OSTREL_CRED_BIN=...
//   OSTREL_FAKE_BACKEND_BIN=... APP_HARNESS=.../ostrel-app-harness app_sync_bench [rounds]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include "support/git_daemon.h"
#include "support/session.h"
#include "ostrel/common/testing/bench_timing.h"

using ostrel::testing::median;
using ostrel::testing::ms_since;

namespace {

using namespace ostrel::desktop;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

void commit(test::Session& s, const fs::path& repo, const std::string& name) {
  std::ofstream(repo / name) << name << "\n";
  s.git(repo, {"add", name});
  s.git(repo, {"commit", "-qm", name});
}

}  // namespace

int main(int argc, char** argv) {
  const int kRounds = argc > 1 ? std::atoi(argv[1]) : 9;
  test::Session s;
  fs::path served = s.stack().dir / "served";
  fs::create_directories(served);
  fs::path seed = s.make_repo("bench-sync-seed", {{"a.txt", "a\n"}});
  std::string branches;
  for (int b = 0; b < 2000; ++b) branches += "create refs/heads/b" + std::to_string(b) + " HEAD\n";
  s.git(seed, {"update-ref", "--stdin"}, branches);
  s.git(s.stack().dir, {"clone", "-q", "--bare", seed.string(), (served / "origin.git").string()});
  test::GitDaemon daemon(served);
  // Ours pulls and pushes through the harness; git's twin does the same with the git program; a
  // third clone makes the commit each side pulls.
  fs::path ours = s.stack().dir / "ours", twin = s.stack().dir / "twin", writer = s.stack().dir / "writer";
  for (const auto& dir : {ours, twin, writer})
    s.git(s.stack().dir, {"clone", "-q", daemon.url("origin.git"), dir.string()});
  std::string id = s.open(ours);

  std::vector<double> pull_ours, pull_git, push_ours, push_git;
  for (int i = 0; i < kRounds; ++i) {
    std::string n = std::to_string(i);
    commit(s, writer, "w" + n);
    s.git(writer, {"push", "-q", "origin", "main"});
    auto t = Clock::now();
    test::Reply r = s.call("rpc_git_pull", ostrel::desktop::commands::Json{{"repoId", id}});
    pull_ours.push_back(ms_since(t));
    if (!r.ok()) return std::cerr << *r.error << "\n", 1;
    t = Clock::now();
    s.git(twin, {"pull", "-q", "--no-rebase", "origin", "main"});
    pull_git.push_back(ms_since(t));

    commit(s, ours, "o" + n);
    t = Clock::now();
    r = s.call("rpc_git_push", ostrel::desktop::commands::Json{{"repoId", id}});
    push_ours.push_back(ms_since(t));
    if (!r.ok()) return std::cerr << *r.error << "\n", 1;
    // git's push goes to a branch of its own, so the rounds never collide.
    commit(s, twin, "t" + n);
    t = Clock::now();
    s.git(twin, {"push", "-q", "origin", "HEAD:refs/heads/twin"});
    push_git.push_back(ms_since(t));
    s.git(writer, {"pull", "-q", "--no-rebase", "origin", "main"});
  }
  double po = median(pull_ours), pg = median(pull_git), so = median(push_ours), sg = median(push_git);
  std::printf("pull of one commit over git daemon: harness %.1f ms, git pull %.1f ms, ratio %.2f\n", po, pg, po / pg);
  std::printf("push of one commit over git daemon: harness %.1f ms, git push %.1f ms, ratio %.2f\n", so, sg, so / sg);

  // Both sides up to date: what is left is the reference exchange and our own bookkeeping.
  s.git(ours, {"pull", "-q", "--no-rebase", "origin", "main"});
  s.git(twin, {"pull", "-q", "--no-rebase", "origin", "main"});
  s.git(twin, {"push", "-q", "origin", "HEAD:refs/heads/twin"});
  std::vector<double> fetch_ours, fetch_git, idle_push_ours, idle_push_git;
  for (int i = 0; i < kRounds; ++i) {
    auto t = Clock::now();
    test::Reply r = s.call("rpc_git_fetch", ostrel::desktop::commands::Json{{"repoId", id}});
    fetch_ours.push_back(ms_since(t));
    if (!r.ok()) return std::cerr << *r.error << "\n", 1;
    t = Clock::now();
    s.git(twin, {"fetch", "-q", "origin"});
    fetch_git.push_back(ms_since(t));
    t = Clock::now();
    r = s.call("rpc_git_push", ostrel::desktop::commands::Json{{"repoId", id}});
    idle_push_ours.push_back(ms_since(t));
    if (!r.ok()) return std::cerr << *r.error << "\n", 1;
    t = Clock::now();
    s.git(twin, {"push", "-q", "origin", "HEAD:refs/heads/twin"});
    idle_push_git.push_back(ms_since(t));
  }
  double fo = median(fetch_ours), fg = median(fetch_git), io = median(idle_push_ours), ig = median(idle_push_git);
  std::printf("fetch, up to date, 2,000 branches: harness %.1f ms, git fetch %.1f ms, ratio %.2f\n", fo, fg, fo / fg);
  std::printf("push, up to date, 2,000 branches: harness %.1f ms, git push %.1f ms, ratio %.2f\n", io, ig, io / ig);
  return 0;
}
