// Unary latency and throughput of GetRepoEpoch against ostrel-git-core, called directly and
// through the gateway's forwarder on a Unix socket, from the same client threads in the same run.
// Usage: gateway_bench <ostrel-git-core binary> [calls=10000] [threads=8]
// Pointing it at the test stand-in backend (a symlink named ostrel-git-core to gateway_fake_backend)
// measures the forwarding alone, without the git service's own work.
#include <git2.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <spdlog/spdlog.h>

#include "support/harness.h"
#include "ostrel/common/testing/ports.h"

using namespace ostrel::gateway::forwarding;
using namespace ostrel::gateway::test;
namespace v1 = gitclient::v1;
using Clock = std::chrono::steady_clock;

namespace {

// The percentiles are microseconds per call. calls_per_s is the number of calls over the wall time
// of the whole run, so it can rise with the thread count while the latencies stay level or worsen.
struct Result {
  double median_us, p90_us, p99_us, calls_per_s;
  int failures;
};

// Sends `calls` requests in total, shared among the threads, and gathers their latencies once all
// have finished. The threads share one channel, but each has its own stub, request and latency
// list.
Result run(const std::shared_ptr<grpc::Channel>& channel, const v1::RepoId& repo, int calls, int threads) {
  // Sized before the threads start: each thread appends only to its own inner vector, so no lock
  // is needed.
  std::vector<std::vector<double>> latencies(threads);
  std::atomic<int> next{0}, failures{0};
  // The clock starts before the threads are created, so starting them and making their stubs
  // counts against calls_per_s but not against the latencies.
  auto t0 = Clock::now();
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&, t] {
      auto stub = v1::RepositoryService::NewStub(channel);
      v1::GetRepoEpochRequest req;
      *req.mutable_repo_id() = repo;
      // Each call number is handed out once, and a thread stops when it draws one past the end.
      // With 10000 calls and 8 threads the counter ends at 10008, with exactly 10000 calls made.
      while (next.fetch_add(1) < calls) {
        // A ClientContext serves a single call, so each turn needs a new one; the request can be
        // reused.
        grpc::ClientContext ctx;
        v1::GetRepoEpochResponse resp;
        auto start = Clock::now();
        grpc::Status st = stub->GetRepoEpoch(&ctx, req, &resp);
        // The counter moves only on a failed call, and just one thread can see it at 0, so one
        // message is printed and later failures are only counted.
        if (!st.ok() && failures++ == 0) std::fprintf(stderr, "GetRepoEpoch failed: %s\n", st.error_message().c_str());
        // Failed calls are timed too, so a run with failures has them in its percentiles.
        latencies[t].push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
      }
    });
  }
  // The lists may be read only after the join, when no thread can still be appending.
  for (auto& th : pool) th.join();
  double secs = std::chrono::duration<double>(Clock::now() - t0).count();
  std::vector<double> all;
  for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
  std::sort(all.begin(), all.end());
  // Picks an existing sample, rounding the index down: with 10000 samples p99 is index 9899 and
  // the median index 4999.
  auto pct = [&](double p) { return all[static_cast<std::size_t>(p * (all.size() - 1))]; };
  return {pct(0.5), pct(0.9), pct(0.99), all.size() / secs, failures.load()};
}

void print(const char* name, const Result& r) {
  std::printf("%-16s median %8.1f us   p90 %8.1f us   p99 %8.1f us   %9.0f calls/s   failures %d\n", name, r.median_us,
              r.p90_us, r.p99_us, r.calls_per_s, r.failures);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <ostrel-git-core binary> [calls] [threads]\n", argv[0]);
    return 2;
  }
  const int calls = argc > 2 ? std::atoi(argv[2]) : 10000;
  const int threads = argc > 3 ? std::atoi(argv[3]) : 8;
  ::setenv("OSTREL_SERVICE_TOKEN", "bench-token", 1);
  spdlog::set_level(spdlog::level::warn);

  TempDir dir;
  auto repo_dir = dir.path / "repo";
  std::filesystem::create_directories(repo_dir);
  // The empty global config keeps the user's own git settings out of the run, so the identity a
  // commit needs comes from these variables.
  const std::map<std::string, std::optional<std::string>> git_env = {{"GIT_CONFIG_GLOBAL", "/dev/null"},
                                                                     {"GIT_AUTHOR_NAME", "Bench"},
                                                                     {"GIT_AUTHOR_EMAIL", "bench@example.test"},
                                                                     {"GIT_COMMITTER_NAME", "Bench"},
                                                                     {"GIT_COMMITTER_EMAIL", "bench@example.test"}};
  // The order matters: the commit needs the repository made by init. --allow-empty gives it a
  // first commit without any file.
  for (std::vector<std::string> args : {std::vector<std::string>{"init", "-q"},
                                        std::vector<std::string>{"commit", "-q", "--allow-empty", "-m", "first"}}) {
    args.insert(args.begin(), {"/usr/bin/git", "-C", repo_dir.string()});
    Process git(args, git_env);
    git.wait();
  }
  const std::string addr = "127.0.0.1:" + std::to_string(::ostrel::testing::free_loopback_port());
  // Declared after the temporary directory and so destroyed before it, since the child keeps its
  // log and run directory there.
  Process git_core(
      {argv[1]},
      {{"OSTREL_GIT_CORE_ADDR", addr}, {"OSTREL_RUN_DIR", (dir.path / "run").string()}, {"SPDLOG_LEVEL", "warn"}},
      dir.path / "git-core.log");
  auto direct = make_gateway_backend_channel("http://" + addr, std::chrono::milliseconds(2000));
  // The child has only just been started, so the first connection may take a while. Nothing below
  // can work before it answers.
  if (!direct->WaitForConnected(std::chrono::system_clock::now() + std::chrono::seconds(20))) {
    std::fprintf(stderr, "ostrel-git-core did not start\n");
    return 1;
  }
  // Uses the same backend address as the direct channel, so both runs reach the same process and
  // the repository id opened below holds for both.
  InProcessGateway gateway("http://" + addr);
  auto via_gateway = gateway.channel();

  v1::OpenRepoRequest open;
  open.set_path(repo_dir.string());
  v1::OpenRepoResponse opened;
  grpc::ClientContext ctx;
  // The test stand-in backend has no OpenRepo; its GetRepoEpoch needs no repository.
  if (auto st = v1::RepositoryService::NewStub(direct)->OpenRepo(&ctx, open, &opened);
      !st.ok() && st.error_code() != grpc::StatusCode::UNIMPLEMENTED) {
    std::fprintf(stderr, "OpenRepo failed: %s\n", st.error_message().c_str());
    return 1;
  }

  std::printf("GetRepoEpoch, %d calls from %d threads\n", calls, threads);
  // The results of these 500 calls on each path are dropped, which keeps connection set-up and
  // other first-call costs out of the measured runs.
  run(direct, opened.repo_id(), 500, threads);  // warm-up
  run(via_gateway, opened.repo_id(), 500, threads);
  // The two paths are measured one after the other, so they don't compete for the processor.
  Result d = run(direct, opened.repo_id(), calls, threads);
  Result g = run(via_gateway, opened.repo_id(), calls, threads);
  print("direct", d);
  print("through gateway", g);
  // This is the difference of two medians, not the median of paired differences: 180 us against
  // 120 us prints 60.0.
  std::printf("added at the median: %.1f us\n", g.median_us - d.median_us);
  // Failures in the warm-up runs don't affect the exit code.
  return d.failures + g.failures == 0 ? 0 : 1;
}
