// Status over gRPC against `git status --porcelain=v2` (and the cold snapshot's line statistics
// against `git diff --numstat`) on one generated repository, in one run:
// GetStatusSnapshot cold (a service with empty caches) and warm (unchanged tree, past the
// freshness window, once the background record is taken), and GetStatusSummary, after touching some files.
//   git_core_status_bench [files=100000] [folders=5000] [touched=100] [runs=5] [existing repository | submodule]
// With an existing repository (already touched as wanted) nothing is generated, so profiles and
// repeated runs skip the minutes of generation. "submodule" generates the repository with one
// checked-out submodule of 100 files (e.g. 5000 250 5 5 submodule). Every file changed:
// 100000 1000 100000 3.
#include <spdlog/spdlog.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "service/repository_service.h"
#include "context/context.h"
#include "ostrel/common/rpc/channels.h"
#include "ostrel/common/rpc/servers.h"
#include "bench/served_repository.h"
#include "tests/support/fixture.h"
#include "ostrel/common/testing/bench_timing.h"

namespace fs = std::filesystem;
namespace v1 = gitclient::v1;
using namespace ostrel::git_core;
using Clock = std::chrono::steady_clock;

using ostrel::testing::median;
using ostrel::testing::ms_since;

namespace {

// Processor seconds, user and system, of `who` so far (RUSAGE_SELF: this process's threads, the
// service's workers among them; RUSAGE_CHILDREN: the git processes that have ended).
double cpu_seconds(int who) {
  rusage u{};
  ::getrusage(who, &u);
  auto secs = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return secs(u.ru_utime) + secs(u.ru_stime);
}
double cpu_all() { return cpu_seconds(RUSAGE_SELF) + cpu_seconds(RUSAGE_CHILDREN); }

std::string file_name(int i, int folders) {
  return "d" + std::to_string(i % folders) + "/f" + std::to_string(i) + ".txt";
}

// A fast-import stream of one commit holding every file.
std::string import_stream(int files, int folders) {
  std::string s;
  s.reserve(static_cast<std::size_t>(files) * 80);
  for (int i = 0; i < files; ++i) {
    std::string data = "file " + std::to_string(i) + "\nsecond line\n";
    s += "blob\nmark :" + std::to_string(i + 1) + "\ndata " + std::to_string(data.size()) + "\n" + data + "\n";
  }
  std::string msg = "generated\n";
  s += "commit refs/heads/main\ncommitter Bench <b@example.com> 1700000000 +0000\ndata " + std::to_string(msg.size()) +
       "\n" + msg;
  for (int i = 0; i < files; ++i) s += "M 100644 :" + std::to_string(i + 1) + " " + file_name(i, folders) + "\n";
  s += "\n";
  return s;
}

struct Service : ostrel::git_core::bench::ServedRepository {
  using ServedRepository::ServedRepository;
  // Every window of the snapshot; the number of changes.
  int snapshot() {
    int taken = 0;
    for (;;) {
      v1::StatusRequest req;
      req.mutable_repo_id()->set_value(id);
      req.set_changes_offset(static_cast<std::uint32_t>(taken));
      v1::StatusUpdate resp;
      grpc::ClientContext rpc_ctx;
      auto st = client->stub().GetStatusSnapshot(&rpc_ctx, req, &resp);
      if (!st.ok()) throw std::runtime_error(st.error_message());
      taken += resp.changes_size();
      if (resp.changes_size() == 0 || static_cast<std::uint32_t>(taken) >= resp.changes_total()) return taken;
    }
  }
  unsigned summary() {
    v1::StatusRequest req;
    req.mutable_repo_id()->set_value(id);
    v1::StatusSummary resp;
    grpc::ClientContext rpc_ctx;
    auto st = client->stub().GetStatusSummary(&rpc_ctx, req, &resp);
    if (!st.ok()) throw std::runtime_error(st.error_message());
    return resp.change_count();
  }
};

void import_into(const fs::path& repo, int files, int folders) {
  ostrel::git_core::bench::import_repository(repo, import_stream(files, folders));
}

void generate(const fs::path& repo, int files, int folders, int touched, bool submodule) {
  using ostrel::git_core::testing::run;
  auto t0 = Clock::now();
  import_into(repo, files, folders);
  if (submodule) {
    fs::path origin = repo.parent_path() / "sub-origin";
    import_into(origin, 100, 10);
    run({"git", "-c", "protocol.file.allow=always", "submodule", "add", "-q", origin.string(), "sub"}, repo);
    run({"git", "-c", "user.name=Bench", "-c", "user.email=b@example.com", "commit", "-q", "-m", "sub"}, repo);
  }
  run({"git", "status", "--porcelain=v2"}, repo);  // settle the index's stat data once
  std::printf("generated %d files in %d folders in %.0f ms\n", files, folders, ms_since(t0));
  for (int i = 0; i < touched; ++i) {
    std::ofstream(repo / file_name(i * (files / std::max(touched, 1)), folders), std::ios::app) << "touched\n";
  }
}

}  // namespace

int main(int argc, char** argv) {
  int files = argc > 1 ? std::atoi(argv[1]) : 100000;
  int folders = argc > 2 ? std::atoi(argv[2]) : 5000;
  int touched = argc > 3 ? std::atoi(argv[3]) : 100;
  int runs = argc > 4 ? std::atoi(argv[4]) : 5;
  spdlog::set_level(spdlog::level::warn);
  ::setenv("OSTREL_SERVICE_TOKEN", "bench-token", 1);
  using ostrel::git_core::testing::run;
  ostrel::git_core::testing::TempDir dir;
  bool submodule = argc > 5 && std::string(argv[5]) == "submodule";
  bool existing = argc > 5 && !submodule;
  fs::path repo = existing ? fs::path(argv[5]) : dir.path / "repo";
  if (!existing) generate(repo, files, folders, touched, submodule);

  std::vector<double> git_ms, numstat_ms, cold_ms, warm_ms, summary_ms, numstat_cpu, cold_cpu;
  std::size_t git_lines = 0;
  int changes = 0;
  unsigned count = 0;
  for (int r = 0; r < runs; ++r) {
    auto t = Clock::now();
    auto out = run({"env", "GIT_OPTIONAL_LOCKS=0", "git", "status", "--porcelain=v2"}, repo);
    git_ms.push_back(ms_since(t));
    git_lines = static_cast<std::size_t>(std::count(out.out.begin(), out.out.end(), '\n'));
    t = Clock::now();
    double cpu = cpu_seconds(RUSAGE_CHILDREN);
    run({"env", "GIT_OPTIONAL_LOCKS=0", "git", "diff", "--numstat"}, repo);
    numstat_ms.push_back(ms_since(t));
    numstat_cpu.push_back(cpu_seconds(RUSAGE_CHILDREN) - cpu);

    Service cold(repo);
    t = Clock::now();
    cpu = cpu_all();
    changes = cold.snapshot();
    cold_ms.push_back(ms_since(t));
    cold_cpu.push_back(cpu_all() - cpu);
    // The record that makes the next call warm is taken after the answer, in the background.
    cold.ctx.background.wait_idle();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // past the 150 ms freshness window
    t = Clock::now();
    cold.snapshot();
    warm_ms.push_back(ms_since(t));

    Service fresh(repo);
    t = Clock::now();
    count = fresh.summary();
    summary_ms.push_back(ms_since(t));
  }
  double g = median(git_ms);
  std::printf("git status --porcelain=v2   %8.1f ms  (%zu entries)\n", g, git_lines);
  std::printf("git diff --numstat          %8.1f ms  %.2f CPU s\n", median(numstat_ms), median(numstat_cpu));
  std::printf("GetStatusSnapshot cold      %8.1f ms  (%d changes)  %.2fx git  %.2fx numstat, %.2f CPU s (%.2fx)\n",
              median(cold_ms), changes, median(cold_ms) / g, median(cold_ms) / median(numstat_ms), median(cold_cpu),
              median(cold_cpu) / median(numstat_cpu));
  std::printf("GetStatusSnapshot warm      %8.1f ms  %.2fx git\n", median(warm_ms), median(warm_ms) / g);
  std::printf("GetStatusSummary            %8.1f ms  (%u changes)  %.2fx git\n", median(summary_ms), count,
              median(summary_ms) / g);
  return 0;
}
