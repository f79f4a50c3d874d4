// Commit details of a small commit in a large repository through a real gRPC client, against
// `git show --numstat --name-status` of the same commit, in one run: a packed history of
// 5,000 commits over 20,000 files in 400 folders (about the size of a large C library's
// repository), made with fast-import; the newest commit changes two files.
//   git_core_commit_details_bench [files=20000] [commits=5000] [runs=21] [repository folder]
// A repository folder that exists is used as it is (made by an earlier run there), so a profile
// can be taken without making the history again.
#include <spdlog/spdlog.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/context.h"
#include "ostrel/common/rpc/channels.h"
#include "ostrel/common/rpc/servers.h"
#include "ostrel/common/testing/bench_timing.h"
#include "service/repository_service.h"
#include "tests/support/fixture.h"

namespace fs = std::filesystem;
namespace v1 = gitclient::v1;
using namespace ostrel::git_core;
using Clock = std::chrono::steady_clock;

using ostrel::testing::median;
using ostrel::testing::ms_since;

namespace {

std::string file_body(int file, int version) {
  std::string body;
  for (int line = 0; line < 40; ++line)
    body += "file " + std::to_string(file) + " line " + std::to_string(line) +
            (line == version % 40 ? " v" + std::to_string(version) : "") + "\n";
  return body;
}

std::string import_stream(int files, int commits) {
  std::string s;
  auto path = [](int f) { return "src/dir" + std::to_string(f % 400) + "/file" + std::to_string(f) + ".c"; };
  auto blob = [&](int f, int version) {
    std::string body = file_body(f, version);
    return "M 100644 inline " + path(f) + "\ndata " + std::to_string(body.size()) + "\n" + body;
  };
  auto header = [&](int mark, int ts, const std::string& msg) {
    std::string sig = "Bench <b@example.com> " + std::to_string(ts) + " +0000\n";
    return "commit refs/heads/main\nmark :" + std::to_string(mark) + "\nauthor " + sig + "committer " + sig +
           "data " + std::to_string(msg.size()) + "\n" + msg;
  };
  s += header(1, 1500000000, "initial tree\n");
  for (int f = 0; f < files; ++f) s += blob(f, 0);
  s += "\n";
  for (int c = 2; c <= commits; ++c) {
    s += header(c, 1500000000 + c * 60, "change " + std::to_string(c) + "\n") + "from :" + std::to_string(c - 1) + "\n";
    for (int k = 0; k < 3; ++k) s += blob((c * 7919 + k * 104729) % files, c);
    s += "\n";
  }
  s += header(commits + 1, 1500000000 + (commits + 1) * 60, "a small commit\n") + "from :" + std::to_string(commits) +
       "\n" + blob(5, commits + 1) + blob(files - 3, commits + 1) + "\n";
  return s;
}

struct Service {
  ostrel::git_core::testing::TempDir run;
  ServiceContext globals;
  std::unique_ptr<service::RepositoryServiceImpl> svc;
  std::unique_ptr<grpc::Server> server;
  std::unique_ptr<ostrel::RepositoryServiceClient> client;
  std::string id;
  explicit Service(const fs::path& repo) {
    init_context(globals, run.path);
    svc = std::make_unique<service::RepositoryServiceImpl>(globals);
    int port = 0;
    server = ostrel::start_backend_server("127.0.0.1:0", {svc.get()}, &port);
    client = std::make_unique<ostrel::RepositoryServiceClient>(
        ostrel::make_backend_channel("127.0.0.1:" + std::to_string(port)));
    v1::OpenRepoRequest req;
    req.set_path(repo.string());
    v1::OpenRepoResponse resp;
    grpc::ClientContext ctx;
    if (!client->stub().OpenRepo(&ctx, req, &resp).ok()) throw std::runtime_error("OpenRepo failed");
    id = resp.repo_id().value();
  }
  ~Service() { server->Shutdown(std::chrono::system_clock::now() + std::chrono::seconds(5)); }
  int details(const std::string& sha) {
    v1::GetCommitDetailsRequest req;
    req.mutable_repo_id()->set_value(id);
    req.set_commit_sha(sha);
    v1::CommitDetailsResponse resp;
    grpc::ClientContext ctx;
    auto st = client->stub().GetCommitDetails(&ctx, req, &resp);
    if (!st.ok()) throw std::runtime_error(st.error_message());
    return resp.files_changed_size();
  }
};

}  // namespace

int main(int argc, char** argv) {
  int files = argc > 1 ? std::atoi(argv[1]) : 20000;
  int commits = argc > 2 ? std::atoi(argv[2]) : 5000;
  int runs = argc > 3 ? std::atoi(argv[3]) : 21;
  spdlog::set_level(spdlog::level::warn);
  ::setenv("OSTREL_SERVICE_TOKEN", "bench-token", 1);
  using ostrel::git_core::testing::run;
  ostrel::git_core::testing::TempDir dir;
  fs::path repo = argc > 4 ? fs::path(argv[4]) : dir.path / "repo";
  if (!fs::exists(repo / ".git")) {
    fs::create_directories(repo);
    auto t0 = Clock::now();
    run({"git", "init", "-q", "-b", "main"}, repo);
    auto imported = run({"git", "fast-import", "--quiet"}, repo, import_stream(files, commits));
    if (imported.status != 0) throw std::runtime_error("fast-import failed: " + imported.err);
    run({"git", "repack", "-adq"}, repo);
    run({"git", "reset", "-q", "--hard", "main"}, repo);
    std::printf("generated %d files and %d commits in %.0f ms\n", files, commits, ms_since(t0));
  }
  std::string head = run({"git", "rev-parse", "HEAD"}, repo).out.substr(0, 40);

  Service svc(repo);
  svc.details(head);
  std::vector<double> ours, git;
  int n = 0;
  for (int r = 0; r < runs; ++r) {
    auto t = Clock::now();
    n = svc.details(head);
    ours.push_back(ms_since(t));
    t = Clock::now();
    run({"git", "show", "--numstat", "--name-status", "--format=%H%n%an%n%cn%n%at%n%B", head}, repo);
    git.push_back(ms_since(t));
  }
  std::printf("small commit (%d files)  GetCommitDetails %7.2f ms   git show --numstat --name-status %7.2f ms   "
              "ratio %.2f\n",
              n, median(ours), median(git), median(ours) / median(git));
  return 0;
}
