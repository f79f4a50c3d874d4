// Conflict preflight and conflict state against git on the same repository, in one run: two
// branches 1,000 commits apart that both change 200 files, then the stopped merge of them.
//   git_core_conflicts_bench [commits=1000] [files=200]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "context/context.h"
#include "repo/registry.h"
#include "service/repository_service.h"
#include "tests/support/fixture.h"
#include "ostrel/common/testing/bench_timing.h"

namespace v1 = gitclient::v1;
using namespace ostrel::git_core;
namespace fx = ostrel::git_core::testing;
namespace fs = std::filesystem;

using ostrel::testing::time_ms;

namespace {

// Commits on `ref` (each touching a spare file), the last one changing every conflict file.
void branch_commits(std::string& s, const std::string& ref, const std::string& from, int commits, int files,
                    const std::string& side) {
  // Each pass appends one commit to a fast-import stream, dated a second after the one before it.
  for (int i = 0; i < commits; ++i) {
    std::string msg = side + " " + std::to_string(i) + "\n";
    // The "data" length must be the exact byte count, newline included: "ours 0\n" is 7.
    s += "commit " + ref + "\ncommitter Bench <b@example.com> " + std::to_string(1500000000 + i) + " +0000\ndata " +
         std::to_string(msg.size()) + "\n" + msg;
    // Only a branch that starts elsewhere names its parent; otherwise fast-import continues from
    // the ref's tip in the same stream.
    if (i == 0 && from != ref) s += "from " + from + "\n";
    std::string spare = side + " spare " + std::to_string(i) + "\n";
    s += "M 100644 inline " + side + "-spare.txt\ndata " + std::to_string(spare.size()) + "\n" + spare;
    // Both sides give the same paths different text, so every file conflicts with the other
    // branch, while the spare files carry the side in their name and never clash.
    if (i == commits - 1)
      for (int f = 0; f < files; ++f) {
        std::string body = side + " line of file " + std::to_string(f) + "\n";
        s += "M 100644 inline c/f" + std::to_string(f) + ".txt\ndata " + std::to_string(body.size()) + "\n" + body;
      }
    s += "\n";
  }
}

}  // namespace

int main(int argc, char** argv) {
  int commits = argc > 1 ? std::atoi(argv[1]) : 1000;
  int files = argc > 2 ? std::atoi(argv[2]) : 200;
  fx::TempDir dir, run_dir;
  fs::path repo = dir.path / "r";
  fx::init_repo(repo);
  std::string s = "commit refs/heads/main\ncommitter Bench <b@example.com> 1500000000 +0000\ndata 5\nbase\n";
  for (int f = 0; f < files; ++f) {
    std::string body = "base line of file " + std::to_string(f) + "\n";
    s += "M 100644 inline c/f" + std::to_string(f) + ".txt\ndata " + std::to_string(body.size()) + "\n" + body;
  }
  s += "\n";
  // "other" has to be written first: its "from" means main's tip at this point in the stream,
  // which is still the base commit. An odd total gives main the extra commit: 1001 splits into 500
  // and 501.
  branch_commits(s, "refs/heads/other", "refs/heads/main", commits / 2, files, "theirs");
  branch_commits(s, "refs/heads/main", "refs/heads/main", commits - commits / 2, files, "ours");
  fx::git(repo, {"fast-import", "--quiet"}, s);
  // fast-import writes objects and refs but neither index nor working tree; the forced checkout
  // fills both for the merge below.
  fx::git(repo, {"checkout", "-q", "-f", "main"});

  ServiceContext ctx;
  init_context(ctx, run_dir.path);
  service::RepositoryServiceImpl svc{ctx};
  std::string id = repo::register_repo(ctx, repo);

  v1::GetConflictPreflightRequest pre;
  pre.mutable_repo_id()->set_value(id);
  pre.set_target_ref("other");
  v1::GetConflictPreflightResponse pre_resp;
  // The preflight is timed before the real merge, while the repository has no conflict yet.
  double ours_ms = time_ms([&] { (void)svc.GetConflictPreflight(nullptr, &pre, &pre_resp); });
  double git_ms = time_ms([&] {
    fx::run({"git", "merge-tree", "--write-tree", "--name-only", "HEAD", "other"}, repo);
  });
  std::printf("GetConflictPreflight: %.1f ms (%d paths), git merge-tree: %.1f ms, ratio %.2f\n", ours_ms,
              pre_resp.conflicting_paths_size(), git_ms, ours_ms / git_ms);

  // This merge stops on the conflicting files and leaves their unmerged stages in the index, which
  // both sides of the next timing read.
  fx::run({"git", "merge", "other"}, repo);
  v1::GetConflictStateRequest st;
  st.mutable_repo_id()->set_value(id);
  v1::GetConflictStateResponse st_resp;
  ours_ms = time_ms([&] { (void)svc.GetConflictState(nullptr, &st, &st_resp); });
  git_ms = time_ms([&] {
    auto listed = fx::run({"git", "ls-files", "-u"}, repo).out;
    std::string ids;
    // A listed line is "mode id stage", a tab and the path, so the id follows the first space;
    // moving on to the newline skips the other spaces in the line. With 200 files of three stages
    // each, 600 ids are collected.
    for (std::size_t at = 0; (at = listed.find(' ', at)) != std::string::npos;) {
      ids += listed.substr(at + 1, 40) + "\n";
      at = listed.find('\n', at);
      if (at == std::string::npos) break;
    }
    // One batch process reads every blob from the ids on its input, so git's time is not dominated
    // by starting a process for each.
    fx::run({"git", "cat-file", "--batch"}, repo, ids);
  });
  std::printf("GetConflictState: %.1f ms (%d files), git ls-files -u + cat-file --batch: %.1f ms, ratio %.2f\n",
              ours_ms, st_resp.conflicts_size(), git_ms, ours_ms / git_ms);
  return 0;
}
