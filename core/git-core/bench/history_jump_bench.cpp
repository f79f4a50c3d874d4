// A jump deep into a long history against git, in one run: 250,000 commits with merges on 40
// branches made with fast-import; the page of 1,000 around the commit 240,000 deep in the listing
// of every reference, first with the listing's order still to read (after the references moved),
// then with it kept, beside the `git log` that lists the same page (its own walk down to it); and
// the first page at a position on a cold service beside `git log --skip`.
//   git_core_history_jump_bench [commits=250000] [runs=5]
#include <spdlog/spdlog.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/libgit2.h"
#include "history/branch_index.h"
#include "history/listing_index.h"
#include "history/page.h"
#include "ostrel/common/testing/bench_timing.h"
#include "repo/registry.h"
#include "context/context.h"
#include "tests/support/fixture.h"

using namespace ostrel::git_core;
using Clock = std::chrono::steady_clock;
using ostrel::testing::median_ms;
namespace fx = ostrel::git_core::testing;

namespace {

constexpr int kBranches = 40;

// Branches that grow in turn, each commit an hour after the one before; every 7th merges the
// previous branch's tip.
std::string jump_import_stream(int commits) {
  std::string s;
  s.reserve(static_cast<std::size_t>(commits) * 160);
  std::vector<int> tips(kBranches, 0);
  for (int i = 1; i <= commits; ++i) {
    int branch = i % kBranches;
    std::string when = std::to_string(800000000L + static_cast<long>(i) * 3600);
    std::string msg = "commit " + std::to_string(i) + " on b" + std::to_string(branch) + "\n";
    s += "commit refs/heads/b" + std::to_string(branch) + "\nmark :" + std::to_string(i) +
         "\ncommitter B <b@example.com> " + when + " +0000\ndata " + std::to_string(msg.size()) + "\n" + msg;
    int parent = tips[branch] ? tips[branch] : i - 1;
    if (parent > 0) s += "from :" + std::to_string(parent) + "\n";
    int other = tips[(branch + kBranches - 1) % kBranches];
    if (i % 7 == 0 && other && other != parent) s += "merge :" + std::to_string(other) + "\n";
    s += "\n";
    tips[branch] = i;
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  int commits = argc > 1 ? std::atoi(argv[1]) : 250000;
  int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  const int depth = commits * 24 / 25;
  spdlog::set_level(spdlog::level::warn);
  setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
  setenv("GIT_CONFIG_GLOBAL", "/dev/null", 1);

  fx::TempDir dir, run_dir;
  auto repo = dir.path / "big";
  fx::init_repo(repo);
  auto made = Clock::now();
  auto r = fx::run({"git", "fast-import", "--quiet", "--active-branches=41"}, repo, jump_import_stream(commits));
  if (r.status != 0) {
    std::fprintf(stderr, "fast-import failed: %s\n", r.err.c_str());
    return 1;
  }
  fx::run({"git", "symbolic-ref", "HEAD", "refs/heads/b0"}, repo);
  fx::run({"git", "commit-graph", "write", "--reachable"}, repo);
  std::printf("repository: %d commits on %d branches (made in %.1f s)\n", commits, kBranches,
              std::chrono::duration<double>(Clock::now() - made).count());

  ServiceContext ctx;
  init_context(ctx, run_dir.path);
  std::string id = repo::register_repo(ctx, repo);
  auto opened = open_repository(repo);
  git_repository* handle = opened->get();
  history::BranchSequencer::ensure_current(ctx, handle, id);

  const std::string format = std::string(history::kHistoryLogFormat);
  std::string target =
      fx::run({"git", "log", "--all", "--date-order", "--format=%H", "--skip=" + std::to_string(depth), "-n1"}, repo)
          .out.substr(0, 40);
  auto jump = [&] {
    auto entries = history::collect_history_entries(ctx, handle, id, 1000, "at:" + target, "ALL");
    if (!entries || entries->size() != 1000) std::fprintf(stderr, "jump failed\n");
  };
  auto cold = median_ms(runs, [&] {
    // Another state of the references: the listing's order is read again.
    fx::run({"git", "tag", "-f", "moving", "b1"}, repo);
    jump();
  });
  auto warm = median_ms(runs * 3, jump);
  auto git = median_ms(runs, [&] {
    fx::run({"git", "log", format, "--date-order", "--all", "--skip=" + std::to_string(depth - 500), "-n1000"}, repo);
  });
  std::printf("page of 1000 around the commit %d deep:\n", depth);
  std::printf("  %-40s ours %8.2f ms\n", "the listing's order to read", cold);
  std::printf("  %-40s ours %8.2f ms\n", "the listing's order kept", warm);
  std::printf("  %-40s git  %8.2f ms\n", "git log --date-order --skip", git);

  // The first page of 100 at a position, on a service that has not read the listing's order,
  // beside git's page past as many entries.
  std::printf("first page of 100 at a position, cold:\n");
  for (int at : {commits / 5, commits * 12 / 25, commits * 4 / 5}) {
    auto ours = median_ms(runs, [&] {
      ServiceContext fresh;
      init_context(fresh, run_dir.path);
      std::string fresh_id = repo::register_repo(fresh, repo);
      auto entries = history::collect_history_entries(fresh, handle, fresh_id, 100, "at:" + std::to_string(at), "ALL");
      if (!entries || entries->size() != 100) std::fprintf(stderr, "cold page failed\n");
    });
    auto theirs = median_ms(runs, [&] {
      fx::run({"git", "log", format, "--date-order", "--skip=" + std::to_string(at), "-100", "--all"}, repo);
    });
    std::printf("  at:%-37d ours %8.2f ms   git %8.2f ms   ratio %.2f\n", at, ours, theirs, ours / theirs);
  }
  return 0;
}
