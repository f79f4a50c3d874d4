// The real ostrel-git-core killed with SIGKILL while git rewrites a 20,000-file working tree (a
// merge, a checkout, a rebase), then started again on the same run directory: the application is
// offered the undo of the half-done operation, and running it puts HEAD, the index file and every
// work-tree file back byte for byte, the changes made before the operation included.
//
// The kill comes when the file at a given place in git's (index) order holds its new bytes,
// found by looking at the files, not by waiting a fixed time. The default run kills each
// operation once, half way; OSTREL_KILL_POINTS=all kills each at a third, a half and two thirds.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <thread>

#include "ostrel/common/rpc/channels.h"
#include "ostrel/common/testing/ports.h"
#include "ostrel/common/testing/wait.h"
#include "tests/support/fixture.h"

namespace fs = std::filesystem;
namespace v1 = gitclient::v1;
using namespace ostrel::git_core::testing;

namespace interrupted_rewrite {

constexpr char kToken[] = "interrupted-rewrite-token";
constexpr int kFiles = 20000;

std::string file_path(int k) { return "d" + std::to_string(k % 100) + "/f" + std::to_string(k) + ".txt"; }

// 20,000 files on "base"; "other" changes every one of them; "main" and "topic" each add a file
// of their own on top of "base".
std::string import_stream() {
  std::string s;
  int when = 1500000000;
  auto commit = [&](const std::string& ref, const std::string& msg, const std::string& from) {
    s += "commit " + ref + "\ncommitter T <t@example.com> " + std::to_string(++when) + " +0000\ndata " +
         std::to_string(msg.size()) + "\n" + msg + (from.empty() ? "" : "from " + from + "\n");
  };
  auto file = [&](const std::string& path, const std::string& body) {
    s += "M 100644 inline " + path + "\ndata " + std::to_string(body.size()) + "\n" + body;
  };
  commit("refs/heads/base", "base\n", "");
  for (int k = 0; k < kFiles; ++k) file(file_path(k), "file " + std::to_string(k) + "\n");
  file("keep.txt", "kept\n");
  s += "\n";
  commit("refs/heads/other", "other\n", "refs/heads/base");
  for (int k = 0; k < kFiles; ++k) file(file_path(k), "other " + std::to_string(k) + "\n");
  s += "\n";
  commit("refs/heads/main", "main\n", "refs/heads/base");
  file("main.txt", "main\n");
  s += "\n";
  commit("refs/heads/topic", "topic\n", "refs/heads/base");
  file("topic.txt", "topic\n");
  s += "\n";
  return s;
}

// Everything a person has in the working tree: each path (the .git folder aside) with its kind,
// executable bit and bytes.
std::map<std::string, std::string> work_tree(const fs::path& root) {
  std::map<std::string, std::string> out;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    if (it->path().filename() == ".git") {
      it.disable_recursion_pending();
      continue;
    }
    const std::string rel = fs::relative(it->path(), root).string();
    if (it->is_symlink()) out[rel] = "link " + fs::read_symlink(it->path()).string();
    else if (it->is_directory()) out[rel] = "dir";
    else
      out[rel] =
          std::string((fs::status(it->path()).permissions() & fs::perms::owner_exec) != fs::perms::none ? "exec "
                                                                                                        : "file ") +
          slurp(it->path());
  }
  return out;
}

int rewritten_files(const fs::path& repo) {
  int n = 0;
  for (int k = 0; k < kFiles; ++k)
    if (slurp(repo / file_path(k)).starts_with("other")) ++n;
  return n;
}

struct Running {
  int port = ::ostrel::testing::free_loopback_port();
  fs::path log;
  std::unique_ptr<ChildProcess> proc;
  Running(const fs::path& run_dir, const fs::path& log_file) : log(log_file) {
    const char* bin = std::getenv("OSTREL_GIT_CORE_BIN");
    proc = std::make_unique<ChildProcess>(
        std::vector<std::string>{bin ? bin : "ostrel-git-core"},
        std::vector<std::string>{"OSTREL_RUN_DIR=" + run_dir.string(),
                                 std::string("OSTREL_SERVICE_TOKEN=") + std::getenv("OSTREL_SERVICE_TOKEN"),
                                 "OSTREL_GIT_CORE_ADDR=127.0.0.1:" + std::to_string(port)},
        log);
    if (!::ostrel::testing::wait_for_loopback_port(port))
      throw std::runtime_error("service did not start: " + slurp(log));
  }
  ostrel::RepositoryServiceClient client() const {
    return ostrel::RepositoryServiceClient(ostrel::make_backend_channel("127.0.0.1:" + std::to_string(port)));
  }
};

template <typename Request, typename Response, typename Method>
grpc::Status call(ostrel::RepositoryServiceClient& client, const Request& req, Response* resp, Method method) {
  grpc::ClientContext rpc_ctx;
  rpc_ctx.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(180));
  return client.call([&](auto& stub) { return (stub.*method)(&rpc_ctx, req, resp); });
}

struct Case {
  const char* operation;  // as the undo names it
  const char* start;      // the branch checked out before
  bool local_changes;     // an unstaged edit of a file the operation leaves alone
};

struct InterruptedRewriteTest : ::testing::TestWithParam<std::tuple<Case, double>> {
  static void SetUpTestSuite() {
    // The token this program's clients send, whoever set it first.
    ::setenv("OSTREL_SERVICE_TOKEN", kToken, 0);
    made = std::make_unique<TempDir>();
    const fs::path repo = made->path / "template";
    init_repo(repo);
    git(repo, {"fast-import", "--quiet"}, import_stream());
    // Index order: the order git writes the files in.
    std::string listed = git(repo, {"ls-tree", "-r", "--name-only", "other"});
    order.clear();
    for (std::size_t at = 0; at < listed.size();) {
      std::size_t end = listed.find('\n', at);
      std::string path = listed.substr(at, end - at);
      if (path.starts_with("d")) order.push_back(path);
      at = end + 1;
    }
  }
  static void TearDownTestSuite() { made.reset(); }
  static std::unique_ptr<TempDir> made;
  static std::vector<std::string> order;
};
std::unique_ptr<TempDir> InterruptedRewriteTest::made;
std::vector<std::string> InterruptedRewriteTest::order;

TEST_P(InterruptedRewriteTest, TheUndoPutsEverythingBackByteForByte) {
  const auto& [c, fraction] = GetParam();
  TempDir tmp;
  const fs::path repo = tmp.path / "repo", run_dir = tmp.path / "run";
  run({"cp", "-a", (made->path / "template").string(), repo.string()});
  git(repo, {"checkout", "-q", "-f", c.start});
  if (c.local_changes) write(repo / "keep.txt", "kept, and edited before the operation\n");
  write(repo / "untracked.txt", "never added\n");
  const std::string index_before = slurp(repo / ".git" / "index");
  const auto tree_before = work_tree(repo);
  const std::string head_before = git(repo, {"symbolic-ref", "-q", "HEAD"}) + git(repo, {"rev-parse", "HEAD"});
  const std::string status_before = git(repo, {"status", "--porcelain=v2", "-uall"});
  const fs::path watched = repo / order[static_cast<std::size_t>(fraction * static_cast<double>(order.size()))];

  std::string id;
  {
    Running svc(run_dir, tmp.path / "first.log");
    auto client = svc.client();
    v1::OpenRepoRequest open;
    open.set_path(repo.string());
    v1::OpenRepoResponse opened;
    ASSERT_TRUE(call(client, open, &opened, &v1::RepositoryService::Stub::OpenRepo).ok());
    id = opened.repo_id().value();
    grpc::Status status;
    std::thread caller([&] {
      v1::SyncResponse resp;
      const std::string op = c.operation;
      if (op == "merge") {
        v1::GitMergeRequest req;
        req.mutable_repo_id()->set_value(id);
        req.set_source("other");
        status = call(client, req, &resp, &v1::RepositoryService::Stub::GitMerge);
      } else if (op == "rebase") {
        v1::GitRebaseRequest req;
        req.mutable_repo_id()->set_value(id);
        req.set_upstream("other");
        status = call(client, req, &resp, &v1::RepositoryService::Stub::GitRebase);
      } else {
        v1::CheckoutRequest req;
        req.mutable_repo_id()->set_value(id);
        req.set_target("other");
        v1::CheckoutResponse out;
        status = call(client, req, &out, &v1::RepositoryService::Stub::Checkout);
      }
    });
    const bool reached = ::ostrel::testing::wait_until([&] { return slurp(watched).starts_with("other"); },
                                                       std::chrono::seconds(120), std::chrono::milliseconds(1));
    ::kill(svc.proc->pid, SIGKILL);
    caller.join();
    svc.proc->wait_exit(60000);
    ASSERT_TRUE(reached) << slurp(svc.log);
    EXPECT_FALSE(status.ok());
  }
  // Let whatever git the kill left running end before the files are counted.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const int rewritten = rewritten_files(repo);
  EXPECT_GT(rewritten, 0);
  EXPECT_LT(rewritten, kFiles) << "the kill came after git had written every file";

  Running svc(run_dir, tmp.path / "second.log");
  auto client = svc.client();
  v1::ProposedActionsNotification told;
  {
    v1::ProposedActionsRequest req;
    req.mutable_repo_id()->set_value(id);
    grpc::ClientContext rpc_ctx;
    rpc_ctx.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(60));
    client.call([&](auto& stub) {
      auto reader = stub.StreamProposedActions(&rpc_ctx, req);
      reader->Read(&told);
      rpc_ctx.TryCancel();
      return reader->Finish();
    });
  }
  const v1::ProposedAction* undo = nullptr;
  for (const auto& a : told.actions())
    if (a.name() == std::string("Undo the interrupted ") + c.operation) undo = &a;
  ASSERT_NE(undo, nullptr) << told.DebugString() << slurp(svc.log);
  EXPECT_EQ(undo->category(), "recovery");
  EXPECT_FALSE(undo->guide_only());

  // A run text other than the one proposed runs nothing.
  v1::RunProposedActionRequest forged;
  forged.mutable_repo_id()->set_value(id);
  *forged.mutable_action() = *undo;
  forged.mutable_action()->set_name("Undo something else");
  v1::RunProposedActionResponse ran;
  EXPECT_EQ(call(client, forged, &ran, &v1::RepositoryService::Stub::RunProposedAction).error_code(),
            grpc::StatusCode::FAILED_PRECONDITION);

  v1::RunProposedActionRequest req;
  req.mutable_repo_id()->set_value(id);
  *req.mutable_action() = *undo;
  grpc::Status st = call(client, req, &ran, &v1::RepositoryService::Stub::RunProposedAction);
  ASSERT_TRUE(st.ok()) << st.error_message() << slurp(svc.log);
  EXPECT_TRUE(ran.success());

  EXPECT_EQ(slurp(repo / ".git" / "index"), index_before) << "the index is not the one from before";
  EXPECT_EQ(git(repo, {"symbolic-ref", "-q", "HEAD"}) + git(repo, {"rev-parse", "HEAD"}), head_before);
  const auto tree_after = work_tree(repo);
  std::vector<std::string> differ;
  for (const auto& [path, what] : tree_before)
    if (!tree_after.count(path) || tree_after.at(path) != what) differ.push_back(path);
  for (const auto& [path, what] : tree_after)
    if (!tree_before.count(path)) differ.push_back(path + " (new)");
  EXPECT_EQ(differ.size(), 0u) << (differ.empty() ? "" : differ.front());
  for (const char* left : {"index.lock", "MERGE_HEAD", "rebase-merge", "rebase-apply"})
    EXPECT_FALSE(fs::exists(repo / ".git" / left)) << left;
  EXPECT_EQ(git(repo, {"status", "--porcelain=v2", "-uall"}), status_before);

  // Done once: the undo is no longer offered, and running it again does nothing.
  EXPECT_EQ(call(client, req, &ran, &v1::RepositoryService::Stub::RunProposedAction).error_code(),
            grpc::StatusCode::FAILED_PRECONDITION);
}

std::vector<double> kill_points() {
  const char* all = std::getenv("OSTREL_KILL_POINTS");
  if (all && std::string(all) == "all") return {1.0 / 3, 0.5, 2.0 / 3};
  return {0.5};
}

INSTANTIATE_TEST_SUITE_P(Operations, InterruptedRewriteTest,
                         ::testing::Combine(::testing::Values(Case{"merge", "main", true},
                                                              Case{"checkout", "main", true},
                                                              Case{"rebase", "topic", false}),
                                            ::testing::ValuesIn(kill_points())),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).operation) + "_at_" +
                                  std::to_string(static_cast<int>(std::get<1>(info.param) * 100));
                         });

}  // namespace interrupted_rewrite
