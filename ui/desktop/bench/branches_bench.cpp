// Branch details of a repository with 10,000 branches through the harness, against git listing
// the same references with their upstream and tracking state. Median of several runs each.
// Run from the build tree with the programs' paths in the environment, as the tests get them:
//   OSTREL_REAL_GATEWAY_BIN=... OSTREL_GIT_CORE_BIN=... OSTREL_DIFF_ENGINE_BIN=... OSTREL_CRED_BIN=...
//   OSTREL_FAKE_BACKEND_BIN=... APP_HARNESS=.../ostrel-app-harness app_branches_bench [branch count]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "ostrel/common/process.h"
#include "support/session.h"
#include "ostrel/common/testing/bench_timing.h"

using ostrel::testing::median;
using ostrel::testing::ms_since;

namespace {

using namespace ostrel::desktop;
using Clock = std::chrono::steady_clock;

}  // namespace

int main(int argc, char** argv) {
  // The branch count may be given as the one argument (default 10,000).
  const int kBranches = argc > 1 ? std::atoi(argv[1]) : 10000;
  constexpr int kRuns = 7;
  test::Session s;
  auto repo = s.make_repo("bench-branches", {{"a.txt", "a\n"}});
  std::string head = s.git(repo, {"rev-parse", "HEAD"});
  head.pop_back();
  std::string updates;
  for (int i = 0; i < kBranches; ++i) updates += "create refs/heads/b" + std::to_string(i) + " " + head + "\n";
  s.git(repo, {"update-ref", "--stdin"}, updates);
  std::string id = s.open(repo);

  std::vector<double> through, git;
  std::size_t listed = 0;
  for (int i = 0; i < kRuns; ++i) {
    auto t = Clock::now();
    test::Reply r = s.call("rpc_repo_list_branch_details", commands::Json{{"repoId", id}});
    through.push_back(ms_since(t));
    if (!r.ok()) {
      std::cerr << *r.error << "\n";
      return 1;
    }
    listed = r.result.size();
  }
  for (int i = 0; i < kRuns; ++i) {
    auto t = Clock::now();
    s.git(repo, {"for-each-ref", "--format=%(refname) %(upstream) %(upstream:track)"});
    git.push_back(ms_since(t));
  }
  double ours = median(through), theirs = median(git);
  std::printf("branch details, %zu branches: harness %.1f ms, git for-each-ref %.1f ms, ratio %.2f\n", listed, ours,
              theirs, ours / theirs);
  return 0;
}
