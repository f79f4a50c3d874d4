// Paging a whole history through a real gRPC client, each page asked with the token of the last
// entry before it, against one `git log` of the same listing (same format), in one run: 100,000
// commits on a main line with side lines merged every 50 commits and a few branches left open,
// made with fast-import; listings of all references, HEAD, a branch, a tag and a range, in the
// listing's order (children before parents). Also a page at depth 0 against pages at depth 90 % (a kept walk, and a
// kept walk let go and its order read again), and the former "skip:" page at 90 % for comparison.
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
#include "bench/history_fixture.h"
#include "bench/served_repository.h"
#include "tests/support/fixture.h"

namespace fs = std::filesystem;
namespace v1 = gitclient::v1;
using namespace ostrel::git_core;
using Clock = std::chrono::steady_clock;

using ostrel::testing::median;
using ostrel::testing::ms_since;

using ostrel::git_core::bench::import_stream;

int main(int argc, char** argv) {
  int commits = argc > 1 ? std::atoi(argv[1]) : 100000;
  uint32_t page = argc > 2 ? static_cast<uint32_t>(std::atoi(argv[2])) : 100;
  int runs = argc > 3 ? std::atoi(argv[3]) : 21;
  spdlog::set_level(spdlog::level::warn);
  ::setenv("OSTREL_SERVICE_TOKEN", "bench-token", 1);
  using ostrel::git_core::testing::run;
  ostrel::git_core::testing::TempDir dir;
  fs::path repo = dir.path / "repo";
  auto t0 = Clock::now();
  bench::import_repository(repo, import_stream(commits));
  std::printf("generated %d main-line commits with merges and open branches in %.0f ms\n", commits, ms_since(t0));

  ostrel::git_core::bench::ServedRepository svc(repo);
  svc.history_page(page, "", "ALL", nullptr);  // the commit-to-branch index is built once per repository

  // All references, HEAD, a branch, a tag and a range, each in the listing's own order.
  // The last branch left open; a smaller history has none, so it pages the side line (or main).
  const std::string branch = commits >= 5000 ? "open" + std::to_string(commits / 5000 * 5000)
                             : commits >= 50 ? std::string("side")
                                             : std::string("main");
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
    // The same depth without its kept walk (a service started again): the listing's order is read
    // again, and the page read at the token's place.
    for (int r = 0; r < 3; ++r) {
      ostrel::git_core::bench::ServedRepository again(repo);
      again.history_page(1, "", "HEAD~20", nullptr);  // its commit-to-branch index, as above
      std::string next;
      auto t = Clock::now();
      again.history_page(page, token, "", &next);
      regained.push_back(ms_since(t));
    }
    for (int r = 0; r < 3; ++r) {
      auto t = Clock::now();
      svc.history_page(page, "skip:" + std::to_string(target), revision == "HEAD" ? "" : revision, nullptr);
      skipped.push_back(ms_since(t));
    }
    std::printf(
        "%-16s page of %u at depth 0 %7.2f ms   at depth 90%% %7.2f ms (ratio %.2f)   read again %7.2f ms   "
        "skip: token %7.2f ms\n",
        revision.c_str(), page, median(first), median(deep), median(deep) / median(first), median(regained),
        median(skipped));
  }
  return 0;
}
