// Paging a whole history through a real gRPC client, each page asked with the token of the last
// entry before it, against one `git log` of the same listing (same format), in one run: 100,000
// commits on a main line with side lines merged every 50 commits and a few branches left open,
// made with fast-import; listings of all references, HEAD, a branch, a tag and a range, in the
// listing's order (children before parents). Also a page at depth 0 against pages at depth 90 % (a kept walk, and a
// walk let go and walked again), and the former "skip:" page at 90 % for comparison.
//   git_core_history_paging_bench [commits=100000] [page=100] [runs=21]
#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "context/context.h"
#include "history/caches.h"
#include "history/page.h"
#include "ostrel/common/rpc/channels.h"
#include "ostrel/common/rpc/servers.h"
#include "ostrel/common/testing/bench_timing.h"
#include "service/repository_service.h"
#include "bench/served_repository.h"
#include "tests/support/fixture.h"

namespace fs = std::filesystem;
namespace v1 = gitclient::v1;
using namespace ostrel::git_core;
using Clock = std::chrono::steady_clock;

using ostrel::testing::median;
using ostrel::testing::ms_since;

namespace {

// Main line commits 1..n; every 50th main commit merges a two-commit side line; every 5,000th
// starts a branch of 20 commits that is never merged.
std::string import_stream(int commits) {
  std::string s;
  s.reserve(static_cast<std::size_t>(commits) * 170);
  auto commit = [&](const std::string& ref, int mark, int ts, int from, int merge) {
    std::string msg = "commit number " + std::to_string(mark) + "\n";
    std::string sig = "Bench <b@example.com> " + std::to_string(ts) + " +0000\n";
    s += "commit " + ref + "\nmark :" + std::to_string(mark) + "\nauthor " + sig + "committer " + sig + "data " +
         std::to_string(msg.size()) + "\n" + msg;
    if (from) s += "from :" + std::to_string(from) + "\n";
    if (merge) s += "merge :" + std::to_string(merge) + "\n";
    s += "\n";
  };
  int extra = commits;  // side and branch commits get marks above the main line's
  for (int i = 1; i <= commits; ++i) {
    int merge = 0;
    if (i > 2 && i % 50 == 0) {
      commit("refs/heads/side", ++extra, 1500000000 + i * 10, i - 2, 0);
      commit("refs/heads/side", extra + 1, 1500000000 + i * 10 + 1, extra, 0);
      merge = ++extra;
    }
    if (i % 5000 == 0) {
      std::string branch = "refs/heads/open" + std::to_string(i);
      int from = i - 1;
      for (int k = 0; k < 20; ++k) {
        commit(branch, ++extra, 1500000000 + i * 10 + 3 + k * 25, from, 0);
        from = extra;
      }
    }
    commit("refs/heads/main", i, 1500000000 + i * 10 + 2, i > 1 ? i - 1 : 0, merge);
  }
  s += "reset refs/tags/mid\nfrom :" + std::to_string(commits / 2) + "\n\n";
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  int commits = argc > 1 ? std::atoi(argv[1]) : 100000;
  uint32_t page = argc > 2 ? static_cast<uint32_t>(std::atoi(argv[2])) : 100;
  int runs = argc > 3 ? std::atoi(argv[3]) : 21;
  spdlog::set_level(spdlog::level::warn);
  ::setenv("OSTREL_SERVICE_TOKEN", "bench-token", 1);
  using ostrel::git_core::testing::run;
  ostrel::git_core::testing::TempDir dir;
  fs::path repo = dir.path / "repo";
  fs::create_directories(repo);
  auto t0 = Clock::now();
  run({"git", "init", "-q", "-b", "main"}, repo);
  auto imported = run({"git", "fast-import", "--quiet"}, repo, import_stream(commits));
  if (imported.status != 0) throw std::runtime_error("fast-import failed: " + imported.err);
  run({"git", "reset", "-q", "--hard", "main"}, repo);
  std::printf("generated %d main-line commits with merges and open branches in %.0f ms\n", commits, ms_since(t0));

  ostrel::git_core::bench::ServedRepository svc(repo);
  svc.history_page(page, "", "ALL", nullptr);  // the commit-to-branch index is built once per repository

  // All references, HEAD, a branch, a tag and a range, each in the listing's own order.
  const std::string branch = "open" + std::to_string(commits / 5000 * 5000);
  for (const std::string& revision :
       {std::string("ALL"), std::string("HEAD"), branch, std::string("mid"), "mid.." + branch}) {
    auto listing_args = history::build_history_log_args(std::nullopt, "", revision == "HEAD" ? "" : revision);
    std::vector<std::string> git_args = {"git"};
    git_args.insert(git_args.end(), listing_args->begin(), listing_args->end());
    // The whole listing, page after page, against one git log; three rounds, medians.
    std::vector<double> ours, git;
    std::size_t total = 0, pages = 0, listed = 0;
    for (int round = 0; round < 3; ++round) {
      auto t = Clock::now();
      std::string token;
      total = pages = 0;
      while (true) {
        std::string next;
        int n = svc.history_page(page, token, revision == "HEAD" ? "" : revision, &next);
        total += static_cast<std::size_t>(n);
        ++pages;
        if (n < static_cast<int>(page)) break;
        token = next;
      }
      ours.push_back(ms_since(t));
      t = Clock::now();
      auto out = run(git_args, repo);
      git.push_back(ms_since(t));
      listed = static_cast<std::size_t>(std::count(out.out.begin(), out.out.end(), '\n')) + 1;
    }
    std::printf(
        "%-16s every page: %zu entries in %zu pages %9.1f ms   one git log (%zu entries) %8.1f ms   ratio %.2f\n",
        revision.c_str(), total, pages, median(ours), listed, median(git), median(ours) / median(git));

    // A page at depth 0 against consecutive pages from depth 90 % on (each the continuation of the
    // one before, as "load more" asks for them).
    std::vector<double> first, deep, regained, skipped;
    for (int r = 0; r < runs; ++r) {
      auto t = Clock::now();
      svc.history_page(page, "", revision == "HEAD" ? "" : revision, nullptr);
      first.push_back(ms_since(t));
    }
    std::string token;
    std::size_t depth = 0, target = total * 9 / 10;
    while (depth < target) {
      std::string next;
      depth += static_cast<std::size_t>(svc.history_page(1000, token, revision == "HEAD" ? "" : revision, &next));
      token = next;
    }
    for (int r = 0; r < runs; ++r) {
      std::string next;
      auto t = Clock::now();
      svc.history_page(page, token, "", &next);
      deep.push_back(ms_since(t));
      token = next;
    }
    // The same depth without its kept walk: git walks the listing again up to the token.
    for (int r = 0; r < 3; ++r) {
      std::string next;
      auto t = Clock::now();
      svc.history_page(page, token, "", &next);
      regained.push_back(ms_since(t));
      while (history::history_caches(svc.ctx).walks.take(svc.id + '\0' + next)) {}
      token = next;
    }
    for (int r = 0; r < 3; ++r) {
      auto t = Clock::now();
      svc.history_page(page, "skip:" + std::to_string(target), revision == "HEAD" ? "" : revision, nullptr);
      skipped.push_back(ms_since(t));
    }
    std::printf(
        "%-16s page of %u at depth 0 %7.2f ms   at depth 90%% %7.2f ms (ratio %.2f)   walked again %7.2f ms   "
        "skip: token %7.2f ms\n",
        revision.c_str(), page, median(first), median(deep), median(deep) / median(first), median(regained),
        median(skipped));
  }
  return 0;
}
