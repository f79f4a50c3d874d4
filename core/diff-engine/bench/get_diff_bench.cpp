// GetDiff of a 5,000-line file with 500 changed lines, against `git diff` on the same
// repository. Both run revision to revision and working tree against the index.
// OSTREL_DIFF_BENCH_LINES sets another length (every tenth line changed), e.g. 50000.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "ostrel/common/process.h"
#include "service/diff_engine.h"
#include "ostrel/git/handles.h"

namespace {

namespace fs = std::filesystem;
namespace v1 = ::gitclient::v1;
ostrel::ProcessResult run_child(const std::vector<std::string>& argv) {
  return ostrel::run_process({argv, {}, std::nullopt, std::nullopt});
}

struct Fixture {
  fs::path root;
  std::string c1, c2;
  Fixture() {
    char tmpl[] = "/tmp/deb-XXXXXX";
    // mkdtemp writes the final name into its argument, so the template has to be a writable array.
    root = ::mkdtemp(tmpl);
    ::setenv("OSTREL_RUN_DIR", (root / "run").c_str(), 1);
    const fs::path repo = root / "repo";
    git({"init", "-q", repo.string()});
    write(repo / "big.txt", false);
    git({"-C", repo.string(), "add", "."});
    git({"-C", repo.string(), "-c", "user.name=b", "-c", "user.email=b@b", "commit", "-q", "-m", "one"});
    write(repo / "big.txt", true);
    git({"-C", repo.string(), "-c", "user.name=b", "-c", "user.email=b@b", "commit", "-q", "-am", "two"});
    c1 = rev("HEAD~1");
    c2 = rev("HEAD");
    // HEAD and the index keep the edited version, so the working tree now differs from both in
    // every tenth line.
    write(repo / "big.txt", false);  // working tree back at the first version
    fs::create_directories(root / "run" / "repos");
    // The file's stem is the repository id that BM_GetDiff sends, "bench", and its content is the
    // repository's path; the two names must stay equal.
    std::ofstream(root / "run" / "repos" / "bench.path") << repo.string();
  }
  ~Fixture() { fs::remove_all(root); }

  static void write(const fs::path& p, bool changed) {
    std::ofstream out(p);
    const char* lines_text = std::getenv("OSTREL_DIFF_BENCH_LINES");
    // atoi gives 0 for text that isn't a number, so such values fall back to 5000, as do negative
    // ones.
    const int lines = lines_text && std::atoi(lines_text) > 0 ? std::atoi(lines_text) : 5000;
    // Edits fall on 0, 10, ... 4990. Nine equal lines lie between two edits and three lines of
    // context on each side use six, so with -U3 the hunks stay apart.
    for (int i = 0; i < lines; ++i) {
      // Every tenth line differs between the versions: 500 changed lines in 500 hunks'
      // worth of context, merged where they are close.
      out << "line " << i << " of the benchmark file" << (changed && i % 10 == 0 ? " (edited)" : "") << "\n";
    }
  }
  std::string rev(const std::string& r) {
    // Keeps the 40 hex digits of a SHA-1 id and drops the newline git prints.
    return run_child({"git", "-C", (root / "repo").string(), "rev-parse", r}).out.substr(0, 40);
  }
  static void git(std::vector<std::string> args) {
    args.insert(args.begin(), "git");
    run_child(args);
  }
};

// Built on the first call and shared by all benchmarks; the folder is removed at program exit.
// Both benchmarks call this ahead of their loop, so the setup isn't timed.
Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_GetDiff(benchmark::State& state, bool revisions) {
  ostrel::git::ensure_libgit2();
  Fixture& f = fixture();
  ostrel::diff_engine::service::DiffEngine engine;
  v1::DiffRequest req;
  req.mutable_repo_id()->set_value("bench");
  req.mutable_path()->set_raw("big.txt");
  if (revisions) {
    req.set_old_ref(f.c1);
    req.set_new_ref(f.c2);
  } else {
    req.set_old_ref(f.c2);  // tree of the edited version against the working tree
  }
  for (auto _ : state) {
    grpc::ServerContext ctx;
    v1::DiffResponse reply;
    // Called directly, without a channel, so no transport is in the measured time.
    const grpc::Status st = engine.GetDiff(&ctx, &req, &reply);
    if (!st.ok()) state.SkipWithError(st.error_message().c_str());
    benchmark::DoNotOptimize(reply);
  }
}

void BM_GitDiff(benchmark::State& state, bool revisions) {
  Fixture& f = fixture();
  std::vector<std::string> args = {"git",           "-C", (f.root / "repo").string(), "diff", "--no-color",
                                   "--no-ext-diff", "-U3"};
  args.push_back(f.c2);
  // Puts c1 before c2, giving "c1 c2". With c2 alone, git compares that commit with the working
  // tree.
  if (revisions) args.insert(args.end() - 1, f.c1);
  args.push_back("--");
  args.push_back("big.txt");
  for (auto _ : state) {
    // Every round starts a new git process, so its start-up is part of the time.
    auto r = run_child(args);
    benchmark::DoNotOptimize(r);
  }
}

BENCHMARK_CAPTURE(BM_GetDiff, revision_to_revision, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GitDiff, revision_to_revision, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GetDiff, revision_to_working_tree, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GitDiff, revision_to_working_tree, false)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
