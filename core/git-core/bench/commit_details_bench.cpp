// A small commit's details in a large repository against git on the same repository, same run:
// the service's GetCommitDetails (message, names, changed files with line counts) beside
// `git show --numstat --name-status` of the same commit, alternating runs.
//   git_core_commit_details_bench <repository> [runs=21]
//   git_core_commit_details_bench [files=100000] [runs=21] [index]   (generates the repository
//     first; "index" gives it an index of every file, as a checked-out repository has)
#include <spdlog/spdlog.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/opened_repository.h"
#include "ostrel/common/testing/bench_timing.h"

namespace v1 = gitclient::v1;
using namespace ostrel::git_core;
namespace fx = ostrel::git_core::testing;
namespace fs = std::filesystem;
using ostrel::testing::median;
using ostrel::testing::time_ms;

int main(int argc, char** argv) {
  spdlog::set_level(spdlog::level::warn);
  fx::TempDir dir;
  const auto target =
      bench::commit_bench_target(argc, argv, dir.path / "big", 21, [&](const fs::path& repo, int files) {
        // One import: a wide tree of one shared blob, then a commit that edits two files.
        std::string s =
            "blob\nmark :1\ndata 6\nhello\n\ncommit refs/heads/main\nmark :2\n"
            "committer b <b@b> 1000000000 +0000\ndata 4\nbig\n";
        for (int i = 0; i < files; ++i)
          s += "M 644 :1 d" + std::to_string(i % 100) + "/s" + std::to_string(i / 100 % 10) + "/f" + std::to_string(i) +
               ".c\n";
        s += "\ncommit refs/heads/main\ncommitter b <b@b> 1000000060 +0000\ndata 6\nsmall\nfrom :2\n"
             "M 644 inline d7/s3/f3707.c\ndata 12\nhello\nworld\n\nM 755 inline d9/s9/f9999.c\ndata 4\nnew\n\n";
        fx::git(repo, {"fast-import", "--quiet"}, s);
        if (argc > 3 && std::string(argv[3]) == "index") fx::git(repo, {"read-tree", "main"});
      });
  const fs::path& repo = target.repo;
  const std::string& head = target.head;
  const int runs = target.runs;

  bench::OpenedRepository served(repo);
  service::RepositoryServiceImpl& svc = served.svc;
  v1::GetCommitDetailsRequest req;
  *req.mutable_repo_id() = served.id;
  req.set_commit_sha(head);

  std::size_t files_changed = 0;
  auto ours = [&] {
    v1::CommitDetailsResponse r;
    if (!svc.GetCommitDetails(nullptr, &req, &r).ok()) std::exit(1);
    files_changed = static_cast<std::size_t>(r.files_changed_size());
  };
  auto theirs = [&] { fx::git(repo, {"show", "--numstat", "--name-status", "--format=%H%n%an%n%cn%n%B", head}); };
  ours();
  theirs();
  std::vector<double> a, b;
  for (int i = 0; i < runs; ++i) {
    a.push_back(time_ms(ours));
    b.push_back(time_ms(theirs));
  }
  std::printf(
      "commit details of %s (%zu files changed), median of %d: ours %.2f ms, git show --numstat --name-status "
      "%.2f ms, ratio %.2f (target <= 1.5)\n",
      head.c_str(), files_changed, runs, median(a), median(b), median(a) / median(b));
  return 0;
}
