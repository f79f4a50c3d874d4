// Timing driver (not a test): GlobalSearch in a repository of many commits (made with git
// fast-import) against git log --grep plus git ls-files | grep on the same query.
//   search_bench [commits=100000]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "ostrel/common/process.h"
#include "ostrel/common/testing/temp_dir.h"
#include "ostrel/git/handles.h"
#include "query/global_search.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

ostrel::ProcessResult run(const fs::path& dir, std::vector<std::string> argv, std::optional<std::string> input = {}) {
  auto r = ostrel::run_process({std::move(argv), dir, std::nullopt, std::move(input)});
  if (!r.started) {
    std::fprintf(stderr, "could not start a command\n");
    std::exit(1);
  }
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  const int commits = argc > 1 ? std::atoi(argv[1]) : 100000;
  ostrel::testing::TempDir tmp;
  fs::path repo = tmp.path / "repo";
  fs::create_directories(repo);
  run(repo, {"git", "init", "-q"});
  std::string stream;
  for (int i = 0; i < commits; ++i) {
    std::string msg = i == 0 ? "late needle commit" : "change " + std::to_string(i);
    std::string content = std::to_string(i);
    stream += "commit refs/heads/main\ncommitter B <b@b> " + std::to_string(1000000 + i) + " +0000\ndata " +
              std::to_string(msg.size()) + "\n" + msg + "\nM 644 inline f" + std::to_string(i % 1000) + ".txt\ndata " +
              std::to_string(content.size()) + "\n" + content + "\n";
  }
  run(repo, {"git", "fast-import", "--quiet"}, stream);
  run(repo, {"git", "checkout", "-q", "main"});
  ::setenv("OSTREL_RUN_DIR", (tmp.path / "run").c_str(), 1);
  fs::create_directories(tmp.path / "run" / "repos");
  std::ofstream(tmp.path / "run" / "repos" / "b.path") << repo.string();
  ostrel::git::ensure_libgit2();

  for (const char* q : {"zzzz-nothing", "late needle"}) {
    gitclient::v1::SearchRequest req;
    req.mutable_repo_id()->set_value("b");
    req.set_query(q);
    auto t = Clock::now();
    auto got = ostrel::search::query::global_search(req);
    double ours = ms_since(t);
    t = Clock::now();
    run(repo, {"git", "log", "--all", "-i", "--grep=" + std::string(q), "--format=%H"});
    auto files = run(repo, {"git", "ls-files"});
    run(repo, {"grep", "-i", q}, files.out);
    double theirs = ms_since(t);
    std::printf("query \"%s\" over %d commits: %zu results, ours %.1f ms, git log + ls-files|grep %.1f ms, "
                "ratio %.2f (target <= 1.5)\n",
                q, commits, got.ok() ? got->size() : 0, ours, theirs, ours / theirs);
  }
  return 0;
}
