// A huge commit's details against git on the same repository, same run: a commit that edits every
// file of a wide tree and adds one, read through the service's GetCommitDetails window after
// window until every file has come (and its first window alone, what the page shows first),
// beside `git show --numstat` of the same commit, alternating runs. The repository has its
// working tree checked out, as a user's has.
//   git_core_huge_commit_details_bench [files=100000] [runs=5]
//   git_core_huge_commit_details_bench <repository> [runs=5]   (its HEAD)
#include <spdlog/spdlog.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ostrel/common/testing/bench_timing.h"
#include "bench/opened_repository.h"

namespace v1 = gitclient::v1;
using namespace ostrel::git_core;
namespace fs = std::filesystem;
using ostrel::testing::median;
using ostrel::testing::time_ms;
namespace fx = ostrel::git_core::testing;

int main(int argc, char** argv) {
  spdlog::set_level(spdlog::level::warn);
  fx::TempDir dir;
  const auto target = bench::commit_bench_target(argc, argv, dir.path / "huge", 5, [](const fs::path& repo, int files) {
    std::string s;
    for (int round = 0; round < 2; ++round) {
      s += "commit refs/heads/main\nmark :" + std::to_string(round + 1) + "\ncommitter b <b@b> " +
           std::to_string(1000000000 + round) + " +0000\ndata 5\nhuge\n";
      if (round == 1) s += "from :1\n";
      for (int i = 0; i < files; ++i) {
        const std::string body = "line one " + std::to_string(i) + "\n" +
                                 (round ? "line 2 changed\nline three\nadded\n" : "line two\nline three\n");
        s += "M 644 inline d" + std::to_string(i % 100) + "/s" + std::to_string(i / 100 % 10) + "/f" +
             std::to_string(i) + ".c\ndata " + std::to_string(body.size()) + "\n" + body + "\n";
      }
      if (round == 1) s += "M 644 inline extra/new.txt\ndata 4\nnew\n\n";
    }
    fx::git(repo, {"fast-import", "--quiet"}, s);
    fx::git(repo, {"checkout", "-q", "-f", "main"});
  });
  const fs::path& repo = target.repo;
  const std::string& head = target.head;
  const int runs = target.runs;

  bench::OpenedRepository served(repo);
  service::RepositoryServiceImpl& svc = served.svc;

  std::size_t files_changed = 0, windows = 0, largest = 0;
  auto window = [&](std::size_t offset, v1::CommitDetailsResponse* r) {
    v1::GetCommitDetailsRequest req;
    *req.mutable_repo_id() = served.id;
    req.set_commit_sha(head);
    req.set_files_offset(static_cast<std::uint32_t>(offset));
    if (!svc.GetCommitDetails(nullptr, &req, r).ok()) std::exit(1);
    largest = std::max(largest, r->ByteSizeLong());
  };
  auto whole = [&] {
    std::size_t got = 0, total = 0;
    windows = 0;
    do {
      v1::CommitDetailsResponse r;
      window(got, &r);
      ++windows;
      total = r.files_total();
      if (r.files_changed_size() == 0) break;
      got += static_cast<std::size_t>(r.files_changed_size());
    } while (got < total);
    files_changed = got;
  };
  auto first = [&] {
    v1::CommitDetailsResponse r;
    window(0, &r);
  };
  auto theirs = [&] { fx::git(repo, {"show", "--numstat", "--format=%H%n%an%n%cn%n%B", head}); };
  whole();
  theirs();
  std::vector<double> a, b, f;
  for (int i = 0; i < runs; ++i) {
    a.push_back(time_ms(whole));
    b.push_back(time_ms(theirs));
    f.push_back(time_ms(first));
  }
  std::printf(
      "details of %s (%zu files changed, %zu windows, largest reply %zu bytes), median of %d: ours %.0f ms "
      "(first window %.0f ms), git show --numstat %.0f ms, ratio %.2f (target <= 1.5)\n",
      head.c_str(), files_changed, windows, largest, runs, median(a), median(f), median(b), median(a) / median(b));
  return 0;
}
