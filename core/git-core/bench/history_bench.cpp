// History pages and the branch list against git on one generated repository, in one run:
// 100,000 commits and 10,000 branches made with fast-import; the first page of 200, a page deep
// in history and the branch listing, each beside the git command that answers the same.
//   git_core_history_bench [commits=100000] [branches=10000] [runs=7]
#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "service/repository_service.h"
#include "history/branch_index.h"
#include "context/context.h"
#include "history/page.h"
#include "base/libgit2.h"
#include "base/git_runner.h"
#include "repo/registry.h"
#include "tests/support/fixture.h"
#include "ostrel/common/testing/bench_timing.h"

namespace v1 = gitclient::v1;
using namespace ostrel::git_core;
namespace fx = ostrel::git_core::testing;
using Clock = std::chrono::steady_clock;

using ostrel::testing::median;
using ostrel::testing::median_ms;
using ostrel::testing::median_pair;
using ostrel::testing::time_ms;

namespace {

// Builds the whole fast-import input in memory: one straight line of commits on main, then a ref
// for each branch. Commit i gets mark i and a timestamp of 1500000000 + i, so the history has one
// parent per commit and strictly rising dates. The commits carry no file changes, which keeps the
// import about history alone.
std::string import_stream(int commits, int branches) {
  std::string s;
  s.reserve(static_cast<std::size_t>(commits) * 120);
  for (int i = 1; i <= commits; ++i) {
    // The data header must give the exact byte count, final newline included: "commit number 7\n"
    // is announced as 16.
    std::string msg = "commit number " + std::to_string(i) + "\n";
    s += "commit refs/heads/main\nmark :" + std::to_string(i) + "\nauthor Bench <b@example.com> " +
         std::to_string(1500000000 + i) + " +0000\ncommitter Bench <b@example.com> " + std::to_string(1500000000 + i) +
         " +0000\ndata " + std::to_string(msg.size()) + "\n" + msg;
    // The first commit has no parent, since no mark 0 exists to name.
    if (i > 1) s += "from :" + std::to_string(i - 1) + "\n";
    s += "\n";
  }
  // Branches spread over the history, so many page entries carry labels.
  for (int b = 0; b < branches; ++b) {
    // The remainder lies in 0..commits-1, so the mark stays within 1..commits. At the defaults b =
    // 0 labels commit 100000, b = 1 labels 99993 and b = 9999 labels 30007, the oldest labelled
    // one.
    int mark = commits - (b * 7) % commits;
    s += "reset refs/heads/b" + std::to_string(b) + "\nfrom :" + std::to_string(mark) + "\n\n";
  }
  return s;
}

// The ratio is ours over git, so a value below 1.00 means the service was faster.
void report(const char* what, double ours, double git) {
  std::printf("%-34s ours %8.2f ms   git %8.2f ms   ratio %.2f\n", what, ours, git, ours / git);
}

}  // namespace

int main(int argc, char** argv) {
  int commits = argc > 1 ? std::atoi(argv[1]) : 100000;
  int branches = argc > 2 ? std::atoi(argv[2]) : 10000;
  int runs = argc > 3 ? std::atoi(argv[3]) : 7;
  spdlog::set_level(spdlog::level::warn);
  // Set before the first git process starts, because children inherit the environment; the
  // machine's own git configuration then has no part in the figures.
  setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
  setenv("GIT_CONFIG_GLOBAL", "/dev/null", 1);

  fx::TempDir dir, run_dir;
  auto repo = dir.path / "big";
  fx::init_repo(repo);
  // The printed time covers building the stream, importing it and the reset, but not creating the
  // repository.
  auto start = Clock::now();
  auto r = fx::run({"git", "fast-import", "--quiet"}, repo, import_stream(commits, branches));
  if (r.status != 0) {
    std::fprintf(stderr, "fast-import failed: %s\n", r.err.c_str());
    return 1;
  }
  // fast-import writes objects and refs without touching the index or working tree, so the reset
  // brings both in line with main.
  fx::run({"git", "reset", "-q", "--hard", "main"}, repo);
  std::printf("repository: %d commits, %d branches (made in %.1f s)\n", commits, branches,
              std::chrono::duration<double>(Clock::now() - start).count());

  ServiceContext ctx;
  init_context(ctx, run_dir.path);
  std::string id = repo::register_repo(ctx, repo);
  service::RepositoryServiceImpl svc(ctx);
  auto opened = open_repository(repo);
  git_repository* handle = opened->get();

  const std::string format = std::string(history::kHistoryLogFormat);
  // With 100,000 commits this is main~90000, which is commit 10000. Taking 40 characters drops the
  // newline after the hash.
  std::string deep = fx::run({"git", "rev-parse", "main~" + std::to_string(commits * 9 / 10)}, repo).out.substr(0, 40);

  // Without the invalidation only the first run would build anything. The last run leaves an index
  // in place, which the freshness check below relies on.
  double cold_index = median_ms(runs, [&] {
    history::BranchSequencer::invalidate(ctx, id);
    history::BranchSequencer::ensure_current(ctx, handle, id);
  });
  std::printf("%-34s ours %8.2f ms\n", "branch index build (cold)", cold_index);

  double stamp = median_ms(runs, [&] { history::BranchSequencer::ensure_current(ctx, handle, id); });
  std::printf("%-34s ours %8.2f ms\n", "index freshness check", stamp);
  double runner = median_ms(runs, [&] {
    GitRun run;
    run.args = *history::build_history_log_args(200, "", "");
    run.read_only = true;
    run.check_pins = false;
    run.cwd = repo;
    run_git(ctx, run);
  });
  std::printf("%-34s ours %8.2f ms\n", "git log through the runner", runner);

  // The index check is timed as part of each page. Failures go to stderr and the benchmark
  // continues, so read stderr before trusting a figure: with 1,000 commits, main~900 leaves at
  // most 100 entries for the deep page.
  auto page = [&](const std::string& token) {
    history::BranchSequencer::ensure_current(ctx, handle, id);
    auto entries = history::collect_history_entries(ctx, handle, id, 200, token, "");
    if (!entries) {
      std::fprintf(stderr, "page failed: %s\n", entries.error().message.c_str());
    } else if (entries->size() != 200) {
      std::fprintf(stderr, "page holds %zu entries, not 200\n", entries->size());
    }
  };
  auto [ours_first, git_first] = median_pair(
      runs * 3, [&] { page(""); },
      [&] {
        fx::run({"git", "log", "-200", format, "HEAD"}, repo);
      });
  report("first page of 200", ours_first, git_first);
  auto [ours_deep, git_deep] = median_pair(
      runs * 3, [&] { page(deep); },
      [&] {
        fx::run({"git", "log", "-200", format, deep}, repo);
      });
  report("page of 200 at depth 90%", ours_deep, git_deep);

  // The handler is called directly on the service object, so no channel or network time is
  // included.
  auto list_ours = [&] {
    grpc::ServerContext rpc_ctx;
    v1::ListBranchesRequest req;
    req.mutable_repo_id()->set_value(id);
    v1::ListBranchesResponse resp;
    svc.ListBranches(&rpc_ctx, &req, &resp);
  };
  auto list_git = [&] {
    fx::run({"git", "for-each-ref", "--format=%(refname) %(upstream) %(upstream:track)", "refs/heads", "refs/remotes"},
            repo);
  };
  auto [ours_list, git_list] = median_pair(runs, list_ours, list_git);
  report("branch list (ListBranches)", ours_list, git_list);

  // The same with every reference packed, as a clone or `git gc` leaves them.
  fx::run({"git", "pack-refs", "--all"}, repo);
  // Packing is left until here because it changes how refs are stored for everything measured
  // after it; the earlier figures are for refs as the import left them.
  double packed_index = median_ms(runs, [&] {
    history::BranchSequencer::invalidate(ctx, id);
    history::BranchSequencer::ensure_current(ctx, handle, id);
  });
  std::printf("%-34s ours %8.2f ms\n", "branch index build, packed (cold)", packed_index);
  auto [ours_packed, git_packed] = median_pair(runs, list_ours, list_git);
  report("branch list, packed refs", ours_packed, git_packed);
  return 0;
}
