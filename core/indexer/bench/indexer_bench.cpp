// Timing driver (not a test): the initial listing of a generated tree against git's listing of
// the same tree, and the time from a file-system change to its publication. Given a repository
// (e.g. one made by core/search/bench/make_large_repo.py) it times the listing of that one alone.
//   indexer_bench [files=100000] [freshness runs=40]
//   indexer_bench <repository folder>
#include <spdlog/spdlog.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "ignore/walk.h"
#include "ostrel/common/process.h"
#include "ostrel/common/testing/temp_dir.h"
#include "state/event_loop.h"
#include "state/indexer_state.h"
#include "watch/watcher.h"

namespace fs = std::filesystem;
using namespace ostrel::indexer;
using Clock = std::chrono::steady_clock;

namespace {

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

void run(const fs::path& dir, std::vector<std::string> argv) {
  auto r = ostrel::run_process({std::move(argv), dir, std::nullopt, std::nullopt});
  if (r.exit_code != 0) {
    std::fprintf(stderr, "command failed: %s\n", r.err.c_str());
    std::exit(1);
  }
}

// CPU time (user + system) of this process or of its waited-for children, in ms.
double cpu_ms(int who) {
  rusage u{};
  ::getrusage(who, &u);
  auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
  return ms(u.ru_utime) + ms(u.ru_stime);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Our listing against git's listing of the same tree, alternating runs so both see the same
// cache state.
void compare_listing(const fs::path& repo, int runs) {
  std::size_t listed = 0;
  std::vector<double> ours, theirs, ours_cpu, theirs_cpu;
  for (int i = 0; i < runs; ++i) {
    auto t = Clock::now();
    double c = cpu_ms(RUSAGE_SELF);
    listed = ignore::collect_repo_entries(repo).size();
    ours.push_back(ms_since(t));
    ours_cpu.push_back(cpu_ms(RUSAGE_SELF) - c);
    t = Clock::now();
    c = cpu_ms(RUSAGE_CHILDREN);
    run(repo, {"git", "ls-files", "-co", "--exclude-standard"});
    theirs.push_back(ms_since(t));
    theirs_cpu.push_back(cpu_ms(RUSAGE_CHILDREN) - c);
  }
  double o = median(ours), g = median(theirs);
  std::printf(
      "initial listing: %zu files, median of %d: ours %.1f ms (cpu %.1f), git ls-files -co "
      "--exclude-standard %.1f ms (cpu %.1f), ratio %.2f (target <= 1.5)\n",
      listed, runs, o, median(ours_cpu), g, median(theirs_cpu), o / g);
}

}  // namespace

int main(int argc, char** argv) {
  spdlog::set_level(spdlog::level::err);
  if (argc > 1 && fs::is_directory(argv[1])) {
    compare_listing(fs::path(argv[1]), 15);
    return 0;
  }
  const int files = argc > 1 ? std::atoi(argv[1]) : 100000;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 40;
  ostrel::testing::TempDir tmp;
  fs::path repo = tmp.path / "repo";
  fs::create_directories(repo);
  run(repo, {"git", "init", "-q"});
  // One fast-import stream of the tracked files (one shared blob), then a checkout; every tenth
  // name is ignored output that git tracks anyway, and untracked ignored output sits beside it.
  std::string stream =
      "blob\nmark :1\ndata 5\nhello\ncommit refs/heads/main\ncommitter b <b@b> 1000000000 +0000\n"
      "data 5\nbench\nM 644 inline .gitignore\ndata 11\n*.o\nbuild/\n\n";
  for (int i = 0; i < files; ++i) {
    stream += "M 644 :1 d" + std::to_string(i % 100) + "/s" + std::to_string(i / 100 % 10) + "/f" + std::to_string(i) +
              (i % 10 == 0 ? ".o" : ".c") + "\n";
  }
  auto imported = ostrel::run_process({{"git", "fast-import", "--quiet"}, repo, std::nullopt, stream});
  if (imported.exit_code != 0) {
    std::fprintf(stderr, "fast-import failed: %s\n", imported.err.c_str());
    return 1;
  }
  run(repo, {"git", "checkout", "-q", "-f", "main"});
  for (int i = 0; i < 1000; ++i) {
    fs::path dir = repo / "build" / std::to_string(i % 10);
    if (i < 10) fs::create_directories(dir);
    std::ofstream(dir / ("o" + std::to_string(i))) << i;
    std::ofstream(repo / ("d" + std::to_string(i % 100)) / "s0" / ("x" + std::to_string(i) + ".o")) << i;
  }

  compare_listing(repo, 5);

  // Freshness: from a write to the batch that carries it.
  auto events = std::make_shared<watch::EventQueue>(1024);
  watch::Watcher watcher(events, {repo});
  state::SharedState shared(watcher.commands());
  shared.start("bench", fs::canonical(repo));
  std::jthread loop([&](std::stop_token st) { state::run_event_loop(shared, fs::canonical(repo), *events, st); });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::vector<double> write_ms, commit_ms, git_commit_ms;
  for (int i = 0; i < runs; ++i) {
    auto [latest, rx] = shared.latest_and_subscribe();
    std::string name = "fresh" + std::to_string(i) + ".txt";
    auto t = Clock::now();
    std::ofstream(repo / name) << i;
    state::SnapshotPersisted s;
    bool seen = false;
    while (!seen && rx->receive_for(std::chrono::seconds(5), &s) == state::Updates::Status::kValue)
      for (const auto& e : s.entries) seen = seen || e.path == name;
    write_ms.push_back(ms_since(t));
    auto [latest2, rx2] = shared.latest_and_subscribe();
    // git commit itself takes a while on a large tree; the wait that counts starts when it returns.
    t = Clock::now();
    run(repo, {"git", "-c", "user.name=b", "-c", "user.email=b@b", "commit", "-qm", name, "--allow-empty"});
    git_commit_ms.push_back(ms_since(t));
    t = Clock::now();
    seen = false;
    while (!seen && rx2->receive_for(std::chrono::seconds(5), &s) == state::Updates::Status::kValue)
      for (const auto& e : s.entries) seen = seen || e.path == ".git/refs/heads/main" || e.path == ".git/logs/HEAD";
    commit_ms.push_back(ms_since(t));
  }
  auto pct = [](std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * v.size()))];
  };
  std::printf(
      "freshness over %d runs: write p50 %.0f ms p99 %.0f ms; commit, after git commit returned (itself p50 "
      "%.0f ms), p50 %.0f ms p99 %.0f ms (expected <= 1000)\n",
      runs, pct(write_ms, 0.5), pct(write_ms, 0.99), pct(git_commit_ms, 0.5), pct(commit_ms, 0.5),
      pct(commit_ms, 0.99));
  events->close();
  return 0;
}
