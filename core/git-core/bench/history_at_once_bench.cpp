// Ten whole-history listings paged at the same time through a real gRPC client, each page asked
// with the token of the last entry before it, against ten `git log` of the same listings (same
// format) in parallel: once as ten views of one listing (all references), once as ten listings of
// their own (main~0 ... main~9), git first. Then the service's memory (this process serves it) at rest before,
// right after, and once the kept listings' idle limit has passed.
//   git_core_history_at_once_bench [commits=250000] [page=1000] [settle_seconds=130]
#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <spdlog/spdlog.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench/history_fixture.h"
#include "bench/served_repository.h"
#include "history/caches.h"
#include "history/page.h"
#include "ostrel/common/atomic_file.h"
#include "ostrel/common/testing/bench_timing.h"
#include "tests/support/fixture.h"

namespace fs = std::filesystem;
using namespace ostrel::git_core;
using Clock = std::chrono::steady_clock;
using ostrel::testing::ms_since;

namespace {

// This process's resident memory, in MiB.
double resident_mib() {
  auto statm = ostrel::read_file("/proc/self/statm");
  if (!statm) return 0;
  char* end = nullptr;
  std::strtoull(statm->c_str(), &end, 10);
  return static_cast<double>(std::strtoull(end, &end, 10)) * static_cast<double>(::sysconf(_SC_PAGESIZE)) /
         (1024.0 * 1024.0);
}

// Runs git in `repo` with its output thrown away, as fast as git writes it: what it prints is not
// held in this process, whose memory is measured.
void run_git_discarding(const fs::path& repo, const std::vector<std::string>& args) {
  std::vector<std::string> full = {"git", "-C", repo.string()};
  full.insert(full.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : full) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (::posix_spawnp(&pid, "git", &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    ::waitpid(pid, &status, 0);
  }
  posix_spawn_file_actions_destroy(&actions);
}

// Processor seconds of this process (`who` RUSAGE_SELF) or of the children it waited for.
double cpu_seconds(int who) {
  rusage u{};
  ::getrusage(who, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  int commits = argc > 1 ? std::atoi(argv[1]) : 250000;
  uint32_t page = argc > 2 ? static_cast<uint32_t>(std::atoi(argv[2])) : 1000;
  int settle = argc > 3 ? std::atoi(argv[3]) : 130;
  spdlog::set_level(spdlog::level::warn);
  ::setenv("OSTREL_SERVICE_TOKEN", "bench-token", 1);
  using ostrel::git_core::testing::run;
  ostrel::git_core::testing::TempDir dir;
  fs::path repo = dir.path / "repo";
  fs::create_directories(repo);
  auto t0 = Clock::now();
  run({"git", "init", "-q", "-b", "main"}, repo);
  auto imported = run({"git", "fast-import", "--quiet"}, repo, bench::import_stream(commits));
  if (imported.status != 0) throw std::runtime_error("fast-import failed: " + imported.err);
  run({"git", "reset", "-q", "--hard", "main"}, repo);
  std::printf("generated %d main-line commits with merges and open branches in %.0f ms\n", commits, ms_since(t0));

  bench::ServedRepository svc(repo);
  svc.history_page(100, "", "HEAD~20", nullptr);  // the commit-to-branch index is built once per repository
  std::this_thread::sleep_for(std::chrono::seconds(2));
  ::malloc_trim(0);
  const double resting = resident_mib();

  struct Load {
    const char* what;
    std::vector<std::string> revisions;
  };
  std::vector<Load> loads = {{"one listing in ten views", std::vector<std::string>(10, "ALL")}, {"ten listings", {}}};
  for (int i = 0; i < 10; ++i) loads[1].revisions.push_back("main~" + std::to_string(i));
  for (const Load& load : loads) {
    auto t = Clock::now();
    const double git_children_before = cpu_seconds(RUSAGE_CHILDREN);
    {
      std::vector<std::jthread> gits;
      for (const std::string& revision : load.revisions)
        gits.emplace_back([&repo, revision] {
          auto listing_args = history::build_history_log_args(std::nullopt, "", revision);
          run_git_discarding(repo, *listing_args);
        });
    }
    const double git = ms_since(t);
    const double git_cpu = cpu_seconds(RUSAGE_CHILDREN) - git_children_before;
    const double self_before = cpu_seconds(RUSAGE_SELF), children_before = cpu_seconds(RUSAGE_CHILDREN);
    std::atomic<std::size_t> listed{0};
    t = Clock::now();
    {
      std::vector<std::jthread> views;
      for (const std::string& revision : load.revisions)
        views.emplace_back([&svc, &listed, page, revision] {
          std::string token;
          while (true) {
            std::string next;
            int n = svc.history_page(page, token, revision, &next);
            listed += static_cast<std::size_t>(n);
            if (n < static_cast<int>(page)) break;
            token = next;
          }
        });
    }
    const double ours = ms_since(t);
    const double ours_self = cpu_seconds(RUSAGE_SELF) - self_before;
    const double ours_git = cpu_seconds(RUSAGE_CHILDREN) - children_before;
    std::printf(
        "%-26s every page of 10 listings (%zu entries, pages of %u) %9.1f ms   10 git log in parallel "
        "%9.1f ms   ratio %.2f\n",
        load.what, listed.load(), page, ours, git, ours / git);
    std::printf("%-26s processor: ours %.2f s (service and client %.2f s, its git %.2f s)   git's %.2f s\n", "",
                ours_self + ours_git, ours_self, ours_git, git_cpu);
  }
  const double loaded = resident_mib();
  std::printf("kept listings %zu holding %.1f MiB\n", history::history_caches(svc.ctx).walks.size(),
              static_cast<double>(history::history_caches(svc.ctx).walks.held_bytes()) / (1024.0 * 1024.0));
  std::this_thread::sleep_for(std::chrono::seconds(settle));
  const double settled = resident_mib();
  std::printf(
      "service memory: resting %.1f MiB   right after %.1f MiB   %d s after %.1f MiB (%.2f of resting)   "
      "kept listings then %zu\n",
      resting, loaded, settle, settled, settled / resting, history::history_caches(svc.ctx).walks.size());
  // What is left once the heap gives back every free page: what the service and its client still
  // hold, apart from what the allocator kept.
  ::malloc_trim(0);
  std::printf("after giving back the heap's free pages %.1f MiB\n", resident_mib());
  return 0;
}
