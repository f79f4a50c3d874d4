// History pages through a real gRPC client against `git log` with the same format and page size,
// in one run: 100,000 commits with a merge every 50 commits and 1,000 annotated tags, made with
// fast-import; the first page and a page deep in history.
//   git_core_history_rpc_bench [commits=100000] [tags=1000] [page=200] [runs=21] [repository]
// (an existing repository instead of the generated one: commits and tags are then its own)
#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "context/context.h"
#include "history/page.h"
#include "ostrel/common/rpc/channels.h"
#include "ostrel/common/rpc/servers.h"
#include "service/repository_service.h"
#include "bench/served_repository.h"
#include "tests/support/fixture.h"
#include "ostrel/common/testing/bench_timing.h"

namespace fs = std::filesystem;
namespace v1 = gitclient::v1;
using namespace ostrel::git_core;
using Clock = std::chrono::steady_clock;

using ostrel::testing::median;
using ostrel::testing::ms_since;

namespace {

// Main line commits 1..n; every 50th main commit merges a two-commit side line.
std::string import_stream(int commits, int tags) {
  std::string s;
  s.reserve(static_cast<std::size_t>(commits) * 160);
  auto commit = [&](const std::string& ref, int mark, int ts, int from, int merge) {
    std::string msg = "commit number " + std::to_string(mark) + "\n";
    std::string sig = "Bench <b@example.com> " + std::to_string(ts) + " +0000\n";
    s += "commit " + ref + "\nmark :" + std::to_string(mark) + "\nauthor " + sig + "committer " + sig + "data " +
         std::to_string(msg.size()) + "\n" + msg;
    if (from) s += "from :" + std::to_string(from) + "\n";
    if (merge) s += "merge :" + std::to_string(merge) + "\n";
    s += "\n";
  };
  int side_mark = commits;  // side commits get marks above the main line's
  for (int i = 1; i <= commits; ++i) {
    int merge = 0;
    if (i > 2 && i % 50 == 0) {
      commit("refs/heads/side", ++side_mark, 1500000000 + i, i - 2, 0);
      commit("refs/heads/side", side_mark + 1, 1500000000 + i, side_mark, 0);
      merge = ++side_mark;
    }
    commit("refs/heads/main", i, 1500000000 + i, i > 1 ? i - 1 : 0, merge);
  }
  for (int t = 0; t < tags; ++t) {
    int mark = commits - (t * 97) % commits;
    std::string msg = "tag " + std::to_string(t) + "\n";
    s += "tag v" + std::to_string(t) + "\nfrom :" + std::to_string(mark) +
         "\ntagger Bench <b@example.com> 1600000000 +0000\ndata " + std::to_string(msg.size()) + "\n" + msg + "\n";
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  int commits = argc > 1 ? std::atoi(argv[1]) : 100000;
  int tags = argc > 2 ? std::atoi(argv[2]) : 1000;
  uint32_t page = argc > 3 ? static_cast<uint32_t>(std::atoi(argv[3])) : 200;
  int runs = argc > 4 ? std::atoi(argv[4]) : 21;
  spdlog::set_level(spdlog::level::warn);
  ::setenv("OSTREL_SERVICE_TOKEN", "bench-token", 1);
  using ostrel::git_core::testing::run;
  ostrel::git_core::testing::TempDir dir;
  fs::path repo = dir.path / "repo";
  if (argc > 5) {
    // A repository of the caller's (a large clone), read and never written but for what opening
    // it writes (its commit-graph).
    repo = argv[5];
    std::string count = run({"git", "rev-list", "--count", "HEAD"}, repo).out;
    commits = std::atoi(count.c_str());
    std::printf("the repository at %s: %d commits on HEAD\n", repo.c_str(), commits);
  } else {
    auto t0 = Clock::now();
    ostrel::git_core::bench::import_repository(repo, import_stream(commits, tags));
    std::printf("generated %d commits with merges and %d annotated tags in %.0f ms\n", commits, tags, ms_since(t0));
  }
  std::string deep = run({"git", "rev-parse", "main~" + std::to_string(commits / 2)}, repo).out;
  deep.erase(deep.find_last_not_of('\n') + 1);

  ostrel::git_core::bench::ServedRepository svc(repo);
  svc.history_page(page, "");  // the commit-to-branch index is built once per repository, not per page
  // The warm-up that opening starts (branch index, commit-graph) is over before the timing: its
  // work is once per repository.
  svc.ctx.background.wait_idle();
  auto compare = [&](const char* what, const std::string& token) {
    std::vector<std::string> git_args = {"git", "log", std::string(history::kHistoryLogFormat),
                                         "-n" + std::to_string(page), token.empty() ? "HEAD" : token};
    std::vector<double> ours, git;
    int n = 0;
    for (int r = 0; r < runs; ++r) {
      auto t = Clock::now();
      n = svc.history_page(page, token);
      ours.push_back(ms_since(t));
      t = Clock::now();
      run(git_args, repo);
      git.push_back(ms_since(t));
    }
    std::printf("%-12s %4d entries  GetHistory %7.2f ms   git log %7.2f ms   ratio %.2f\n", what, n, median(ours),
                median(git), median(ours) / median(git));
    // The same listing in the history's own order, for reference.
    git_args.insert(git_args.begin() + 2, "--date-order");
    std::vector<double> dated;
    for (int r = 0; r < runs; ++r) {
      auto t = Clock::now();
      run(git_args, repo);
      dated.push_back(ms_since(t));
    }
    std::printf("%-12s git log --date-order %7.2f ms\n", what, median(dated));
  };
  compare("first page", "");
  compare("deep page", deep);
  // A first page on a service that holds nothing of the repository yet (the page after a
  // start), each beside the same `git log`, timed once the service is gone: after the page it
  // still reads the listing's order, and what it leaves winding down as it goes (its threads, the
  // order's git) slowed the `git log` run right after it by half as much again. One untimed run
  // takes that.
  const std::vector<std::string> cold_args = {"git", "log", std::string(history::kHistoryLogFormat),
                                              "-n" + std::to_string(page), "HEAD"};
  std::vector<double> cold, cold_git;
  const int cold_runs = std::max(3, runs / 4);
  for (int r = 0; r < cold_runs; ++r) {
    {
      ostrel::git_core::bench::ServedRepository fresh(repo);
      auto t = Clock::now();
      fresh.history_page(page, "");
      cold.push_back(ms_since(t));
    }
    run(cold_args, repo);
    auto t = Clock::now();
    run(cold_args, repo);
    cold_git.push_back(ms_since(t));
  }
  std::printf("%-12s %4u entries  GetHistory %7.2f ms   git log %7.2f ms   ratio %.2f\n", "cold service", page,
              median(cold), median(cold_git), median(cold) / median(cold_git));
  return 0;
}
