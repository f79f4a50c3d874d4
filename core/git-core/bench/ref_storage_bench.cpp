// What a cold service reads of the reference storage before a large project's first rows and
// branch list, each reader in the order an open asks for them (the history fingerprint, the ALL
// listing's tips, the first page's labels, the branch index, the branch namespaces), beside
// `git for-each-ref` of every reference on the same repository.
//   git_core_ref_storage_bench <repository> [runs=5]
// Run it once with the references loose (as a fetch leaves them) and once packed.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/libgit2.h"
#include "context/context.h"
#include "history/branch_index.h"
#include "history/listing_index.h"
#include "history/metadata.h"
#include "ostrel/common/testing/bench_timing.h"
#include "refstore/ref_listing.h"
#include "repo/registry.h"
#include "tests/support/fixture.h"

using namespace ostrel::git_core;
using ostrel::testing::median;
using ostrel::testing::time_ms;
namespace fixture = ostrel::git_core::testing;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <repository> [runs]\n", argv[0]);
    return 2;
  }
  const std::filesystem::path repo = argv[1];
  const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  fixture::TempDir run_dir;
  std::vector<std::string> commits;
  for (const auto& line : fixture::nonempty_lines(fixture::run({"git", "log", "-100", "--format=%H"}, repo).out))
    commits.push_back(line);
  const char* steps[] = {"fingerprint",           "ALL tips",         "labels of 100 rows", "branch index",
                         "heads+remotes listing", "fingerprint again"};
  constexpr int kSteps = sizeof steps / sizeof *steps;
  std::vector<double> times[kSteps], totals, git;
  for (int i = 0; i < runs; ++i) {
    ServiceContext ctx;
    init_context(ctx, run_dir.path);
    const std::string id = repo::register_repo(ctx, repo);
    auto handle = open_repository(repo);
    git_repository* r = handle->get();
    std::vector<refstore::RefRecord> records;
    std::unordered_map<std::string, std::vector<std::string>> names;
    double total = 0;
    auto step = [&](int n, auto&& fn) { total += times[n].emplace_back(time_ms(fn)); };
    step(0, [&] {
      if (!history::history_fingerprint(ctx, id, repo)) std::fprintf(stderr, "fingerprint failed\n");
    });
    step(1, [&] { history::all_listing_tips(ctx, r); });
    step(2, [&] { history::label_commits(ctx, r, commits, names); });
    step(3, [&] { history::BranchSequencer::ensure_current(ctx, r, id); });
    step(4, [&] {
      refstore::list_refs(refstore::packed_refs_cache(ctx), r, "refs/heads/", records);
      refstore::list_refs(refstore::packed_refs_cache(ctx), r, "refs/remotes/", records);
    });
    step(5, [&] {
      if (!history::history_fingerprint(ctx, id, repo)) std::fprintf(stderr, "fingerprint failed\n");
    });
    totals.push_back(total);
    git.push_back(time_ms([&] { fixture::run({"git", "for-each-ref", "--format=%(refname) %(objectname)"}, repo); }));
  }
  for (int n = 0; n < kSteps; ++n) std::printf("%-28s ours %8.2f ms\n", steps[n], median(times[n]));
  std::printf("%-28s ours %8.2f ms   git for-each-ref %8.2f ms\n", "all of them, cold", median(totals), median(git));
  return 0;
}
