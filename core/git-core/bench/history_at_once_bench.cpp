// Ten whole-history listings paged at the same time through a real gRPC client, each page asked
// with the token of the last entry before it, against ten `git log` of the same listings (same
// format) in parallel: once as ten views of one listing (all references), once as ten listings of
// their own (main~0 ... main~9), git first. Then the memory of the service, served by a process of
// its own as git-core is, at rest before, right after, and once the kept listings' idle limit has
// passed.
//   git_core_history_at_once_bench [commits=250000] [page=1000] [settle_seconds=130]
#include <fcntl.h>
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
#include <utility>
#include <vector>

#include "bench/history_fixture.h"
#include "bench/served_repository.h"
#include "history/caches.h"
#include "history/page.h"
#include "ostrel/common/rpc/channels.h"
#include "ostrel/common/testing/backend_server.h"
#include "service/repository_service.h"
#include "ostrel/common/atomic_file.h"
#include "ostrel/common/heap.h"
#include "ostrel/common/testing/bench_timing.h"
#include "tests/support/fixture.h"

namespace fs = std::filesystem;
using namespace ostrel::git_core;
using Clock = std::chrono::steady_clock;
using ostrel::testing::ms_since;

namespace {

// A process's resident memory, in MiB.
double resident_mib(pid_t pid) {
  auto statm = ostrel::read_file("/proc/" + std::to_string(pid) + "/statm");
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

// Processor seconds of a process and of the children it waited for (its git), from /proc.
double process_cpu_seconds(pid_t pid) {
  auto stat = ostrel::read_file("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return 0;
  // Fields after the command's closing parenthesis; utime, stime, cutime, cstime are 14-17.
  std::size_t close = stat->rfind(')');
  if (close == std::string::npos) return 0;
  std::vector<double> fields;
  const char* p = stat->c_str() + close + 2;
  char* end = nullptr;
  for (int field = 3; field <= 17 && *p; ++field) {
    double v = std::strtod(p, &end);
    if (end == p) {  // the state letter
      while (*p && *p != ' ') ++p;
      v = 0;
    } else {
      p = end;
    }
    while (*p == ' ') ++p;
    fields.push_back(v);
  }
  if (fields.size() < 15) return 0;
  return (fields[11] + fields[12] + fields[13] + fields[14]) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// The repository service in a child process, as git-core runs apart from its clients: what the
// client holds of the pages it read is not counted as the service's. It answers each byte on
// `ask` with one line on `answer`: its kept listings and what they hold.
struct ServiceProcess {
  pid_t pid = -1;
  int port = 0;
  int ask = -1;
  FILE* answer = nullptr;

  ServiceProcess() {
    int to_child[2], from_child[2];
    if (::pipe(to_child) != 0 || ::pipe(from_child) != 0) throw std::runtime_error("pipe failed");
    pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
      ::close(to_child[1]);
      ::close(from_child[0]);
      serve(to_child[0], from_child[1]);
      std::_Exit(0);
    }
    ::close(to_child[0]);
    ::close(from_child[1]);
    ask = to_child[1];
    answer = ::fdopen(from_child[0], "r");
    if (std::fscanf(answer, "%d", &port) != 1) throw std::runtime_error("the service did not start");
  }
  ~ServiceProcess() {
    ::close(ask);  // the service ends at the end of its input
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::fclose(answer);
  }
  ServiceProcess(const ServiceProcess&) = delete;
  ServiceProcess& operator=(const ServiceProcess&) = delete;

  // The kept listings and the bytes they hold.
  std::pair<std::size_t, double> kept() {
    char c = 'k';
    if (::write(ask, &c, 1) != 1) throw std::runtime_error("the service ended");
    std::size_t count = 0;
    double bytes = 0;
    if (std::fscanf(answer, "%zu %lf", &count, &bytes) != 2) throw std::runtime_error("the service ended");
    return {count, bytes};
  }

 private:
  static void serve(int in, int out) {
    ostrel::bound_heap_arenas();  // as git-core's own start does
    ostrel::git_core::testing::TempDir run;
    ServiceContext ctx;
    init_context(ctx, run.path);
    auto svc = std::make_unique<service::RepositoryServiceImpl>(ctx);
    int bound = 0;
    auto server = ostrel::testing::serve_backend("127.0.0.1:0", {svc.get()}, &bound);
    std::string line = std::to_string(bound) + "\n";
    if (::write(out, line.data(), line.size()) < 0) return;
    char c = 0;
    while (::read(in, &c, 1) == 1) {
      auto& walks = history::history_caches(ctx).walks;
      line = std::to_string(walks.size()) + " " + std::to_string(walks.held_bytes()) + "\n";
      if (::write(out, line.data(), line.size()) < 0) break;
    }
    server->Shutdown(std::chrono::system_clock::now() + std::chrono::seconds(5));
  }
};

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
  auto t0 = Clock::now();
  bench::import_repository(repo, bench::import_stream(commits));
  std::printf("generated %d main-line commits with merges and open branches in %.0f ms\n", commits, ms_since(t0));

  // Forked before this process starts a thread of its own.
  ServiceProcess service;
  ostrel::RepositoryServiceClient client(ostrel::make_backend_channel("127.0.0.1:" + std::to_string(service.port)));
  const std::string repo_id = bench::open_served_repo(client, repo);
  // The commit-to-branch index is built once per repository.
  bench::served_history_page(client, repo_id, 100, "", "HEAD~20", nullptr);
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const double resting = resident_mib(service.pid);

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
    const double self_before = cpu_seconds(RUSAGE_SELF), service_before = process_cpu_seconds(service.pid);
    std::atomic<std::size_t> listed{0};
    t = Clock::now();
    {
      std::vector<std::jthread> views;
      for (const std::string& revision : load.revisions)
        views.emplace_back([&client, &repo_id, &listed, page, revision] {
          std::string token;
          while (true) {
            std::string next;
            int n = bench::served_history_page(client, repo_id, page, token, revision, &next);
            listed += static_cast<std::size_t>(n);
            if (n < static_cast<int>(page)) break;
            token = next;
          }
        });
    }
    const double ours = ms_since(t);
    const double ours_client = cpu_seconds(RUSAGE_SELF) - self_before;
    const double ours_service = process_cpu_seconds(service.pid) - service_before;
    std::printf(
        "%-26s every page of 10 listings (%zu entries, pages of %u) %9.1f ms   10 git log in parallel "
        "%9.1f ms   ratio %.2f\n",
        load.what, listed.load(), page, ours, git, ours / git);
    std::printf("%-26s processor: service and its git %.2f s, client %.2f s   git's %.2f s\n", "", ours_service,
                ours_client, git_cpu);
  }
  const double loaded = resident_mib(service.pid);
  auto [kept, held] = service.kept();
  std::printf("kept listings %zu holding %.1f MiB   client %.1f MiB\n", kept, held / (1024.0 * 1024.0),
              resident_mib(::getpid()));
  std::this_thread::sleep_for(std::chrono::seconds(settle));
  const double settled = resident_mib(service.pid);
  std::printf(
      "service memory: resting %.1f MiB   right after %.1f MiB   %d s after %.1f MiB (%.2f of resting)   "
      "kept listings then %zu\n",
      resting, loaded, settle, settled, settled / resting, service.kept().first);
  return 0;
}
