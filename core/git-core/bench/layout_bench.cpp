// Worktree listing and sparse profiles over gRPC against git, on one generated repository, in one
// run: ListWorktrees with linked worktrees against `git worktree list --porcelain` plus `git
// status --porcelain` in each, and SetProfile against `git sparse-checkout set --stdin` with the
// same patterns (each side moving the tree between the same two profiles).
//   git_core_layout_bench [files=100000] [worktrees=20] [runs=5]
#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ostrel/common/rpc/channels.h"
#include "ostrel/common/rpc/servers.h"
#include "repo/registry.h"
#include "service/repository_service.h"
#include "tests/support/fixture.h"
#include "ostrel/common/testing/backend_server.h"
#include "ostrel/common/testing/bench_timing.h"

namespace fs = std::filesystem;
namespace v1 = gitclient::v1;
using namespace ostrel::git_core;
namespace fx = ostrel::git_core::testing;
using fx::git;
using fx::run;
using Clock = std::chrono::steady_clock;

using ostrel::testing::median;
using ostrel::testing::ms_since;

namespace {

// Both the file layout and the sparse profiles derive from this number. With 100,000 files each
// folder holds 100.
constexpr int kFolders = 1000;

// Files are dealt out to the folders in turn: 1234 becomes d234/f1234.txt. Fewer files than
// folders would leave some folders nonexistent.
std::string file_name(int i) { return "d" + std::to_string(i % kFolders) + "/f" + std::to_string(i) + ".txt"; }

// A fast-import stream of one commit holding every file.
std::string import_stream(int files) {
  std::string s;
  s.reserve(static_cast<std::size_t>(files) * 80);
  // Blobs come first because the commit refers to them by mark. Marks are i + 1 since fast-import
  // reserves 0, and the file list below must use the same offset.
  for (int i = 0; i < files; ++i) {
    std::string data = "file " + std::to_string(i) + "\n";
    s += "blob\nmark :" + std::to_string(i + 1) + "\ndata " + std::to_string(data.size()) + "\n" + data + "\n";
  }
  std::string msg = "generated\n";
  // With no parent line this is a root commit, and with no author line fast-import takes the
  // committer as author.
  s += "commit refs/heads/main\ncommitter Bench <b@example.com> 1700000000 +0000\ndata " + std::to_string(msg.size()) +
       "\n" + msg;
  for (int i = 0; i < files; ++i) s += "M 100644 :" + std::to_string(i + 1) + " " + file_name(i) + "\n";
  return s + "\n";
}

// Turns a non-zero exit into an exception carrying the step's name and git's stderr, so a command
// that failed is not counted as a fast one.
void must(const fx::CmdResult& r, const char* what) {
  if (r.status != 0) throw std::runtime_error(std::string(what) + " failed: " + r.err);
}

}  // namespace

// Prepares one repository with its linked worktrees, serves it on a loopback port and runs two
// comparisons in turn. The worktree listing goes first, while every tree is still fully checked
// out; the sparse profiles then shrink the main one.
int main(int argc, char** argv) {
  spdlog::set_level(spdlog::level::warn);
  const int files = argc > 1 ? std::atoi(argv[1]) : 100000;
  const int worktrees = argc > 2 ? std::atoi(argv[2]) : 20;
  const int runs = argc > 3 ? std::atoi(argv[3]) : 5;
  ::setenv("OSTREL_SERVICE_TOKEN", "layout-bench-token", 1);

  fx::TempDir dir;
  const fs::path repo = dir.path / "repo";
  fx::init_repo(repo);
  must(run({"git", "fast-import", "--quiet"}, repo, import_stream(files)), "fast-import");
  must(run({"git", "reset", "-q", "--hard", "main"}, repo), "checkout");
  // Each worktree gets a branch of its own, as git refuses to check out one branch in two places.
  // They sit beside the repository, not inside it, so its status does not report them as
  // untracked. At the defaults this writes 20 times 100,000 files.
  for (int i = 0; i < worktrees; ++i)
    must(run({"git", "worktree", "add", "-q", "-b", "w" + std::to_string(i),
              (dir.path / ("wt" + std::to_string(i))).string()},
             repo),
         "worktree add");

  // The services and the registration below share this context, which is how the id sent in a
  // request finds the repository.
  ServiceContext ctx;
  fx::TempDir run_dir;
  init_context(ctx, run_dir.path);
  service::WorktreeServiceImpl worktree_svc(ctx);
  service::SparseServiceImpl sparse_svc(ctx);
  int port = 0;
  // Port 0 lets the system pick a free one, and the channel can only be made once the chosen
  // number has been written to port.
  auto server = ostrel::testing::serve_backend("127.0.0.1:0", {&worktree_svc, &sparse_svc}, &port);
  auto channel = ostrel::make_backend_channel("127.0.0.1:" + std::to_string(port));
  ostrel::WorktreeServiceClient worktree_client(channel);
  ostrel::SparseServiceClient sparse_client(channel);
  const std::string id = repo::register_repo(ctx, repo);

  std::vector<double> ours, theirs;
  for (int r = 0; r < runs; ++r) {
    auto t0 = Clock::now();
    // A gRPC client context serves a single call, so each run makes a new one.
    grpc::ClientContext rpc_ctx;
    v1::ListWorktreesRequest req;
    req.mutable_repo_id()->set_value(id);
    v1::ListWorktreesResponse resp;
    auto st = worktree_client.call([&](auto& stub) { return stub.ListWorktrees(&rpc_ctx, req, &resp); });
    // The main worktree is listed too, so 20 linked ones must give 21 entries; an incomplete
    // answer ends the run instead of being timed.
    if (!st.ok() || resp.worktrees_size() != worktrees + 1)
      throw std::runtime_error("ListWorktrees: " + st.error_message());
    ours.push_back(ms_since(t0));
    t0 = Clock::now();
    // git needs several processes for the same answer, run one after another: with 20 linked
    // worktrees, one listing and 21 status calls.
    must(run({"git", "worktree", "list", "--porcelain"}, repo), "worktree list");
    must(run({"git", "status", "--porcelain"}, repo), "status");
    for (int i = 0; i < worktrees; ++i)
      must(run({"git", "status", "--porcelain"}, dir.path / ("wt" + std::to_string(i))), "status");
    theirs.push_back(ms_since(t0));
  }
  std::printf("ListWorktrees (%d files, %d linked): %.1f ms, git: %.1f ms, ratio %.2f\n", files, worktrees,
              median(ours), median(theirs), median(ours) / median(theirs));

  // Two cone profiles of a tenth of the folders each; each side moves the tree from one to the other.
  std::vector<std::string> a, b;
  // Profile a is d0 to d99 and b is d500 to d599. They share no folder, so at 100,000 files every
  // switch removes 10,000 files and writes 10,000 others.
  for (int f = 0; f < kFolders / 10; ++f) {
    a.push_back("d" + std::to_string(f));
    b.push_back("d" + std::to_string(f + kFolders / 2));
  }
  auto joined = [](const std::vector<std::string>& p) {
    std::string s;
    for (const auto& x : p) s += x + "\n";
    return s;
  };
  // Starts the tree at b, untimed, so that the first SetProfile already moves from b to a. Each
  // round then ends with git moving it back to b, ready for the next.
  must(run({"git", "sparse-checkout", "set", "--stdin"}, repo, joined(b)), "sparse-checkout set");
  // Both vectors still hold the listing times, which would otherwise mix into these medians.
  ours.clear();
  theirs.clear();
  for (int r = 0; r < runs; ++r) {
    auto t0 = Clock::now();
    grpc::ClientContext rpc_ctx;
    v1::SetSparseProfileRequest req;
    req.mutable_repo_id()->set_value(id);
    for (const auto& p : a) req.add_patterns(p);
    req.set_cone(true);
    v1::OperationProgress resp;
    auto st = sparse_client.call([&](auto& stub) { return stub.SetProfile(&rpc_ctx, req, &resp); });
    // Had the call failed, the tree might still be at b and git's half of the round would have
    // little to move.
    if (!st.ok()) throw std::runtime_error("SetProfile: " + st.error_message());
    ours.push_back(ms_since(t0));
    t0 = Clock::now();
    must(run({"git", "sparse-checkout", "set", "--stdin"}, repo, joined(b)), "sparse-checkout set");
    theirs.push_back(ms_since(t0));
  }
  std::printf("SetProfile (%zu folders of %d): %.1f ms, git: %.1f ms, ratio %.2f\n", a.size(), kFolders, median(ours),
              median(theirs), median(ours) / median(theirs));
  // Calls still running get up to five seconds to finish, while the services and context they use
  // are still alive.
  server->Shutdown(std::chrono::system_clock::now() + std::chrono::seconds(5));
  return 0;
}
