// History rewrites against the same git commands on a twin copy, in one run: a generated
// repository (100,000 files, 10,000 commits by default) with a 20-commit feature branch. Each
// operation runs through the service on one copy and as plain git on the other; the service's
// undo puts its copy back, `git reset --keep` the twin; undo and redo alternate `runs` times beside
// the resets that do the same on the twin, and the medians are given, once more with git's check
// for tracked changes (`git diff-index --quiet HEAD`) added to the reset.
//   git_core_rewrite_bench [files=100000] [commits=10000] [runs=5]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "context/context.h"
#include "repo/registry.h"
#include "service/repository_service.h"
#include "tests/support/fixture.h"
#include "tests/support/import_stream.h"
#include "ostrel/common/testing/bench_timing.h"

namespace v1 = gitclient::v1;
using namespace ostrel::git_core;
namespace fx = ostrel::git_core::testing;
namespace fs = std::filesystem;

using ostrel::testing::median;
using ostrel::testing::time_ms;

namespace {

std::string import_stream(int files, int commits) {
  fx::ImportStream s;
  auto file_name = [](int f) { return "d" + std::to_string(f % 100) + "/f" + std::to_string(f) + ".txt"; };
  s.commit("refs/heads/main", 1500000000, "files\n");
  for (int f = 0; f < files; ++f) s.file(file_name(f), "file " + std::to_string(f) + "\n");
  s.end();
  for (int i = 1; i < commits; ++i) {
    s.commit("refs/heads/main", 1500000000 + i, "commit " + std::to_string(i) + "\n");
    int f = i % files;
    s.file(file_name(f), "file " + std::to_string(f) + " v" + std::to_string(i) + "\n");
    s.end();
    if (i == commits - 20) s.reset("refs/heads/feature", "refs/heads/main");
  }
  for (int k = 0; k < 20; ++k) {
    s.commit("refs/heads/feature", 1500000000 + commits + k, "feature " + std::to_string(k) + "\n");
    s.file("feature/f" + std::to_string(k) + ".txt", "feature " + std::to_string(k) + "\n");
    s.end();
  }
  return s.text;
}

void check(const grpc::Status& st, const char* what) {
  if (!st.ok()) {
    std::fprintf(stderr, "%s failed: %s\n", what, st.error_message().c_str());
    std::exit(1);
  }
}

std::string head(const fs::path& r) {
  std::string out = fx::git(r, {"rev-parse", "HEAD"});
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

void report(const char* name, double ours, double theirs, double target) {
  std::printf("%-28s service %9.1f ms   git %9.1f ms   ratio %.2f (target <= %.1f)\n", name, ours, theirs,
              ours / theirs, target);
}

}  // namespace

int main(int argc, char** argv) {
  int files = argc > 1 ? std::atoi(argv[1]) : 100000;
  int commits = argc > 2 ? std::atoi(argv[2]) : 10000;
  int runs = std::max(1, argc > 3 ? std::atoi(argv[3]) : 5);
  fx::TempDir dir;
  fx::TempDir run;
  fs::path repo = dir.path / "r", twin = dir.path / "twin";
  fx::init_repo(repo);
  fx::git(repo, {"fast-import", "--quiet"}, import_stream(files, commits));
  fx::git(repo, {"checkout", "-q", "-f", "main"});
  fx::run({"cp", "-a", repo.string(), twin.string()});
  ServiceContext ctx;
  init_context(ctx, run.path);
  service::RepositoryServiceImpl svc{ctx};
  std::string id = repo::register_repo(ctx, repo);
  v1::RepoId rid;
  rid.set_value(id);
  v1::RebaseCheckpointRequest cp;
  *cp.mutable_repo_id() = rid;
  v1::RebaseCheckpointResponse cp_resp;
  v1::SyncResponse reply;

  // Runs one operation on both copies, then puts both back (undo beside reset --keep).
  auto pair = [&](const char* name, double target, const std::function<grpc::Status()>& ours,
                  const std::vector<std::vector<std::string>>& theirs, const char* back = "--keep") {
    std::string before = head(twin);
    double a = time_ms([&] { check(ours(), name); });
    double b = time_ms([&] {
      for (const auto& c : theirs) fx::git(twin, c);
    });
    report(name, a, b, target);
    std::string after = head(twin);
    std::vector<double> undo, keep, checked;
    for (int i = 0; i < runs; ++i) {
      if (i > 0) {
        check(svc.RedoLatestRebase(nullptr, &cp, &cp_resp), "redo");
        fx::git(twin, {"reset", "-q", back, after});
      }
      undo.push_back(time_ms([&] { check(svc.UndoLatestRebase(nullptr, &cp, &cp_resp), "undo"); }));
      // The undo refuses over any tracked change, which `reset --keep` does not look for: git's
      // own check for one (a stat of every tracked file) is timed beside it.
      // It answers 1 where the twin holds changes (after a mixed reset), which is not a failure.
      double look = time_ms([&] { fx::run({"git", "diff-index", "--quiet", "HEAD", "--"}, twin); });
      keep.push_back(time_ms([&] { fx::git(twin, {"reset", "-q", back, before}); }));
      checked.push_back(look + keep.back());
    }
    report("  UndoLatestRebase", median(undo), median(keep), 1.5);
    report("    beside git's check too", median(undo), median(checked), 1.5);
  };

  pair("GitMerge", 1.3,
       [&] {
         v1::GitMergeRequest r;
         *r.mutable_repo_id() = rid;
         r.set_source("feature");
         return svc.GitMerge(nullptr, &r, &reply);
       },
       {{"merge", "-q", "--no-edit", "feature"}});
  pair("GitRebase", 1.3,
       [&] {
         v1::GitRebaseRequest r;
         *r.mutable_repo_id() = rid;
         r.set_upstream("feature");
         return svc.GitRebase(nullptr, &r, &reply);
       },
       {{"rebase", "-q", "feature"}});
  std::vector<std::string> picks{"cherry-pick"};
  for (int k = 19; k >= 0; --k) picks.push_back("feature~" + std::to_string(k));
  pair("GitCherryPick (20)", 1.3,
       [&] {
         v1::GitCherryPickRequest r;
         *r.mutable_repo_id() = rid;
         for (size_t i = 1; i < picks.size(); ++i) r.add_commits(picks[i]);
         return svc.GitCherryPick(nullptr, &r, &reply);
       },
       {picks});
  pair(
      "GitReset (mixed, 20 back)", 2.0,
      [&] {
        v1::GitResetRequest r;
        *r.mutable_repo_id() = rid;
        r.set_target("HEAD~20");
        r.set_mode(v1::RESET_MODE_MIXED);
        return svc.GitReset(nullptr, &r, &reply);
      },
      {{"reset", "-q", "--mixed", "HEAD~20"}, {"status", "--porcelain"}}, "--mixed");

  // Interactive rebase of 100 commits, the first two swapped, so every one is rewritten on both
  // sides. A plan that keeps every commit in place changes nothing: the service leaves the branch
  // and makes no restore point, and the undo after it would meet the previous, already undone one.
  std::string start = "main~99";
  v1::PreviewInteractiveRebaseRequest pr;
  *pr.mutable_repo_id() = rid;
  pr.set_start_commit(start);
  v1::PreviewInteractiveRebaseResponse preview;
  check(svc.PreviewInteractiveRebase(nullptr, &pr, &preview), "preview");
  std::vector<std::string> order;
  for (const auto& c : preview.commits()) order.push_back(c.commit_id());
  if (order.size() < 2) {
    std::fprintf(stderr, "preview lists %zu commits\n", order.size());
    return 1;
  }
  std::swap(order[0], order[1]);
  std::string todo;
  for (const auto& c : order) todo += "pick " + c + "\n";
  fx::write(dir.path / "todo", todo);
  pair("StartInteractiveRebase", 3.0,
       [&] {
         v1::StartInteractiveRebaseRequest r;
         *r.mutable_repo_id() = rid;
         r.set_start_commit(start);
         for (const auto& c : order) {
           auto* s = r.add_steps();
           s->set_commit_id(c);
           s->set_action(v1::INTERACTIVE_REBASE_ACTION_PICK);
         }
         return svc.StartInteractiveRebase(nullptr, &r, &reply);
       },
       {{"-c", "sequence.editor=cp " + (dir.path / "todo").string(), "rebase", "-q", "-i", start + "~1"}});
  return 0;
}
