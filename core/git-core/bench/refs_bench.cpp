// Reference listings and the first history rows at 60,000 references (55,000 under
// refs/remotes/origin/pr/, 1,500 tags, one packed-refs file), each beside the git command that
// answers the same, and beside libgit2's own reference walk that the listings used to take: every
// page of a listing (on a service that has not read it and again; with the remote branches packed
// and as loose files), one page deep in it, and a cold service's open to its first 100 history rows
// beside `git log -100`.
//   git_core_refs_bench [repository] [runs=9]
// Without a repository one is made by ui/tests/support/largeRepo.mjs (node) with 20,000 commits; the
// shape of a large clone is made with
//   node ui/tests/support/largeRepo.mjs OUT --commits 161000 --merges 8000 --refs 52000 --pulls 47000
// followed by `git commit-graph write --reachable` in OUT (what opening a repository writes once).
#include <spdlog/spdlog.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "base/libgit2.h"
#include "history/branch_index.h"
#include "history/page.h"
#include "ostrel/common/atomic_file.h"
#include "refs/branch_walk.h"
#include "repo/registry.h"
#include "context/context.h"
#include "service/repository_service.h"
#include "ostrel/common/testing/bench_timing.h"
#include "tests/support/fixture.h"

namespace v1 = gitclient::v1;
using namespace ostrel::git_core;

using ostrel::testing::median;
using ostrel::testing::median_pair;
using ostrel::testing::time_ms;
namespace fixture = ostrel::git_core::testing;

namespace {

void report(const char* what, double ours, double git) {
  std::printf("%-40s ours %8.2f ms   git %8.2f ms   ratio %.2f\n", what, ours, git, ours / git);
}

// Every page of a branch listing; the count of details.
int list_branches(service::RepositoryServiceImpl& svc, const std::string& id, int scope) {
  int count = 0;
  std::string token;
  do {
    grpc::ServerContext rpc_ctx;
    v1::ListBranchesRequest req;
    req.mutable_repo_id()->set_value(id);
    req.set_scope(static_cast<v1::BranchScope>(scope));
    req.set_page_token(token);
    v1::ListBranchesResponse resp;
    if (!svc.ListBranches(&rpc_ctx, &req, &resp).ok()) std::fprintf(stderr, "ListBranches failed\n");
    count += resp.details_size();
    token = resp.next_page_token();
  } while (!token.empty());
  return count;
}

int list_tags(service::RepositoryServiceImpl& svc, const std::string& id) {
  int count = 0;
  std::string token;
  do {
    grpc::ServerContext rpc_ctx;
    v1::ListTagsRequest req;
    req.mutable_repo_id()->set_value(id);
    req.set_page_token(token);
    v1::ListTagsResponse resp;
    if (!svc.ListTags(&rpc_ctx, &req, &resp).ok()) std::fprintf(stderr, "ListTags failed\n");
    count += resp.details_size();
    token = resp.next_page_token();
  } while (!token.empty());
  return count;
}

// Every page of the listing (`scope` -1: the tags) on a fresh service and again on the same one,
// beside git's listing of the same namespaces.
void measure_listing(const std::filesystem::path& repo, const std::filesystem::path& run_dir, int runs,
                     const char* what, int scope, std::vector<std::string> git_args) {
  std::vector<double> first, again, git;
  git_args.insert(git_args.begin(), "git");
  for (int i = 0; i < runs; ++i) {
    ServiceContext ctx;
    init_context(ctx, run_dir);
    std::string id = repo::register_repo(ctx, repo);
    service::RepositoryServiceImpl svc(ctx);
    auto list = [&] { scope < 0 ? list_tags(svc, id) : list_branches(svc, id, scope); };
    first.push_back(time_ms(list));
    again.push_back(time_ms(list));
    git.push_back(time_ms([&] { fixture::run(git_args, repo); }));
  }
  report((std::string(what) + ", first").c_str(), median(first), median(git));
  report((std::string(what) + ", again").c_str(), median(again), median(git));
}

// A repository sharing `repo`'s objects whose remote-tracking references are loose files, the
// rest packed as in `repo`.
std::filesystem::path make_loose_copy(const std::filesystem::path& repo, const std::filesystem::path& out) {
  fixture::run({"git", "init", "-q", out.string()});
  const auto git_dir = out / ".git";
  fixture::write(git_dir / "objects/info/alternates", (repo / ".git/objects").string() + "\n");
  std::filesystem::copy_file(repo / ".git/config", git_dir / "config",
                             std::filesystem::copy_options::overwrite_existing);
  std::filesystem::copy_file(repo / ".git/HEAD", git_dir / "HEAD", std::filesystem::copy_options::overwrite_existing);
  std::filesystem::copy(repo / ".git/refs", git_dir / "refs",
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  std::string packed, text;
  ostrel::read_whole_file(repo / ".git/packed-refs", text);
  std::istringstream lines(text);
  bool dropped = false;
  for (std::string line; std::getline(lines, line);) {
    const std::size_t space = line.find(' ');
    const std::string name = space == std::string::npos ? "" : line.substr(space + 1);
    if (line.starts_with('^')) {
      if (!dropped) packed += line + "\n";
      continue;
    }
    dropped = name.starts_with("refs/remotes/");
    if (!dropped) {
      packed += line + "\n";
      continue;
    }
    std::filesystem::create_directories((git_dir / name).parent_path());
    fixture::write(git_dir / name, line.substr(0, space) + "\n");
  }
  fixture::write(git_dir / "packed-refs", packed);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 2 ? std::atoi(argv[2]) : 9;
  spdlog::set_level(spdlog::level::warn);
  setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
  setenv("GIT_CONFIG_GLOBAL", "/dev/null", 1);

  fixture::TempDir dir, run_dir;
  std::filesystem::path repo;
  if (argc > 1) {
    repo = argv[1];
  } else {
    repo = dir.path / "large";
    auto maker = std::filesystem::path(__FILE__).parent_path() / "../../../ui/tests/support/largeRepo.mjs";
    auto made = fixture::run({"node", maker.lexically_normal().string(), repo.string(), "--commits", "20000"});
    if (made.status != 0) {
      std::fprintf(stderr, "making the repository failed: %s\n", made.err.c_str());
      return 1;
    }
    std::printf("repository: %s", made.out.c_str());
  }

  // The listings on a service that has not read them yet (a fresh one per run), again on the same
  // service, and on a copy whose remote branches are loose files, as a fetch leaves them.
  auto loose = make_loose_copy(repo, dir.path / "loose");
  for (const auto& [shape, at] : {std::pair{"packed", repo}, std::pair{"loose", loose}}) {
    std::printf("-- %s remote branches\n", shape);
    measure_listing(at, run_dir.path, runs, "tags (ListTags, every page)", -1,
                    {"for-each-ref", "--format=%(refname) %(objectname) %(objecttype) %(*objectname)", "refs/tags/"});
    measure_listing(at, run_dir.path, runs, "local branches (ListBranches scope 1)", 1,
                    {"for-each-ref", "--format=%(refname) %(upstream) %(upstream:track)", "refs/heads/"});
    measure_listing(
        at, run_dir.path, runs, "all branches (ListBranches, every page)", 3,
        {"for-each-ref", "--format=%(refname) %(upstream) %(upstream:track)", "refs/heads/", "refs/remotes/"});
  }
  std::printf("-- packed\n");
  ServiceContext ctx;
  init_context(ctx, run_dir.path);
  std::string id = repo::register_repo(ctx, repo);
  service::RepositoryServiceImpl svc(ctx);

  // One page deep in the listing (after its 40,000th name), as a picker scrolled that far asks:
  // beside git listing the whole namespace, which it must to reach that page.
  std::string deep_token;
  {
    grpc::ServerContext rpc_ctx;
    v1::ListBranchesRequest req;
    req.mutable_repo_id()->set_value(id);
    req.set_limit(40000);
    v1::ListBranchesResponse resp;
    if (svc.ListBranches(&rpc_ctx, &req, &resp).ok()) deep_token = resp.next_page_token();
  }
  auto [ours_page, git_page] = median_pair(
      runs,
      [&] {
        grpc::ServerContext rpc_ctx;
        v1::ListBranchesRequest req;
        req.mutable_repo_id()->set_value(id);
        req.set_limit(200);
        req.set_page_token(deep_token);
        v1::ListBranchesResponse resp;
        if (!svc.ListBranches(&rpc_ctx, &req, &resp).ok() || resp.details_size() == 0)
          std::fprintf(stderr, "deep page failed\n");
      },
      [&] {
        fixture::run({"git", "for-each-ref", "--count=200", "--format=%(refname) %(upstream) %(upstream:track)",
                      "refs/heads/", "refs/remotes/"},
                     repo);
      });
  report("one page of 200 branches, 40,000 deep", ours_page, git_page);

  // The walk the listings took before: libgit2's iterator parses every packed line per call.
  auto opened = open_repository(repo);
  std::vector<double> walk;
  for (int i = 0; i < runs; ++i)
    walk.push_back(time_ms([&] {
      git_repository* raw = nullptr;
      git_repository_open(&raw, repo.c_str());
      RepoPtr fresh(raw);
      refs::walk_branches(raw, GIT_BRANCH_LOCAL, [](git_reference*) { return 0; });
    }));
  std::printf("%-40s      %8.2f ms\n", "libgit2 local branch walk (old path)", median(walk));

  // Open to first rows: a service that has not seen the repository, its first page of 100.
  // Open to first rows: what a person waits for after choosing the repository, in a service that
  // has not seen it: the open (with its background warm-up), then the first page of 100 rows.
  std::vector<double> opened_rows;
  for (int i = 0; i < runs; ++i) {
    ServiceContext fresh;
    init_context(fresh, run_dir.path);
    service::RepositoryServiceImpl fresh_svc(fresh);
    opened_rows.push_back(time_ms([&] {
      grpc::ServerContext open_ctx;
      v1::OpenRepoRequest open;
      open.set_path(repo.string());
      v1::OpenRepoResponse opened;
      if (!fresh_svc.OpenRepo(&open_ctx, &open, &opened).ok()) std::fprintf(stderr, "open failed\n");
      // What GetHistory does for its first page: the index left to the background, the rows
      // labelled for themselves.
      const std::string& fresh_id = opened.repo_id().value();
      auto handle = open_repository(repo);
      if (!history::BranchSequencer::current(fresh, handle->get(), fresh_id))
        history::BranchSequencer::refresh_in_background(fresh, repo, fresh_id);
      auto entries = history::collect_history_entries(fresh, handle->get(), fresh_id, 100, "", "");
      const int rows = entries ? static_cast<int>(entries->size()) : 0;
      if (rows != 100) std::fprintf(stderr, "first page has %d rows\n", rows);
    }));
  }
  std::vector<double> first_rows, labels_part;
  for (int i = 0; i < runs; ++i) {
    ServiceContext fresh;
    init_context(fresh, run_dir.path);
    std::string fresh_id = repo::register_repo(fresh, repo);
    auto handle = open_repository(repo);
    labels_part.push_back(time_ms([&] { history::BranchSequencer::ensure_current(fresh, handle->get(), fresh_id); }));
  }
  std::printf("%-40s ours %8.2f ms\n", "whole label index (cold, in background)", median(labels_part));
  for (int i = 0; i < runs; ++i) {
    ServiceContext fresh;
    init_context(fresh, run_dir.path);
    first_rows.push_back(time_ms([&] {
      std::string fresh_id = repo::register_repo(fresh, repo);
      auto handle = open_repository(repo);
      auto entries = history::collect_history_entries(fresh, handle->get(), fresh_id, 100, "", "");
      if (!entries || entries->size() != 100) std::fprintf(stderr, "first page failed\n");
    }));
  }
  // The part of a cold first page that labels its rows: the packed file read for them alone.
  {
    auto handle = open_repository(repo);
    std::vector<std::string> commits;
    for (const auto& line :
         fixture::nonempty_lines(fixture::run({"git", "log", "-100", "--format=%H", "HEAD"}, repo).out))
      commits.push_back(line);
    std::vector<double> labelling;
    for (int i = 0; i < runs; ++i) {
      ServiceContext fresh;  // a service that has not read the references yet
      init_context(fresh, run_dir.path);
      labelling.push_back(time_ms([&] {
        std::unordered_map<std::string, std::vector<std::string>> names;
        history::label_commits(fresh, handle->get(), commits, names);
      }));
    }
    std::printf("%-40s ours %8.2f ms\n", "  of which labelling 100 rows", median(labelling));
  }
  std::vector<double> git_log;
  for (int i = 0; i < runs; ++i)
    git_log.push_back(time_ms([&] { fixture::run({"git", "log", "-100", "--format=%H %P %an %s", "HEAD"}, repo); }));
  report("first 100 rows (cold service)", median(first_rows), median(git_log));
  report("open to first 100 rows (OpenRepo, page)", median(opened_rows), median(git_log));
  return 0;
}
