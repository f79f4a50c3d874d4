// The repository service in this process, called directly, over one repository: for benchmarks
// that time the service's own work without the wire.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "service/repository_service.h"
#include "tests/support/fixture.h"

namespace ostrel::git_core::bench {

// The service with `repo` opened in it. A failed open ends the program.
struct OpenedRepository : testing::ServiceFixture {
  gitclient::v1::RepoId id;

  explicit OpenedRepository(const std::filesystem::path& repo) {
    gitclient::v1::OpenRepoRequest open;
    open.set_path(repo.string());
    gitclient::v1::OpenRepoResponse opened;
    if (!svc.OpenRepo(nullptr, &open, &opened).ok()) {
      std::fprintf(stderr, "open failed\n");
      std::exit(1);
    }
    id = opened.repo_id();
  }
};

// What a benchmark of one commit reads from its command line: a repository named first, or a
// file count (100,000 when none) from which `make(repo, files)` fills a new repository at `made`;
// the number of runs second (`runs` when none). The commit is the repository's HEAD.
struct CommitBenchTarget {
  std::filesystem::path repo;
  int runs = 0;
  std::string head;
};

template <class Make>
CommitBenchTarget commit_bench_target(int argc, char** argv, const std::filesystem::path& made, int runs, Make&& make) {
  CommitBenchTarget t;
  t.runs = argc > 2 ? std::atoi(argv[2]) : runs;
  if (argc > 1 && std::filesystem::is_directory(argv[1])) {
    t.repo = std::filesystem::canonical(argv[1]);
  } else {
    t.repo = made;
    testing::init_repo(t.repo);
    make(t.repo, argc > 1 ? std::atoi(argv[1]) : 100000);
  }
  t.head = testing::git(t.repo, {"rev-parse", "HEAD"}).substr(0, 40);
  return t;
}

}  // namespace ostrel::git_core::bench
