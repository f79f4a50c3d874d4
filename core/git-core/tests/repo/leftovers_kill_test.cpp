// The real ostrel-git-core killed with SIGKILL in the middle of a merge and of a commit (each held
// in a hook that git runs after it made its commit), then started again on the same run
// directory: what the application is told when it subscribes to the repository's proposed
// actions, and the restore point it then finds.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "ostrel/common/atomic_file.h"
#include "ostrel/common/rpc/channels.h"
#include "ostrel/common/rpc/servers.h"
#include "ostrel/common/testing/ports.h"
#include "ostrel/common/testing/wait.h"
#include "tests/support/fixture.h"

namespace fs = std::filesystem;
namespace v1 = gitclient::v1;
using namespace ostrel::git_core::testing;

namespace {

constexpr char kRecoveryToken[] = "recovery-kill-token";

// One run of the service on `run_dir`; its log is kept beside it.
struct Service {
  int port = ::ostrel::testing::free_loopback_port();
  fs::path log;
  std::unique_ptr<ChildProcess> proc;
  Service(const fs::path& run_dir, const fs::path& log_file, std::vector<std::string> env = {}) : log(log_file) {
    const char* bin = std::getenv("OSTREL_GIT_CORE_BIN");
    env.insert(env.end(), {"OSTREL_RUN_DIR=" + run_dir.string(), std::string("OSTREL_SERVICE_TOKEN=") + kRecoveryToken,
                           "OSTREL_GIT_CORE_ADDR=127.0.0.1:" + std::to_string(port)});
    proc = std::make_unique<ChildProcess>(std::vector<std::string>{bin ? bin : "ostrel-git-core"}, env, log);
    if (!::ostrel::testing::wait_for_loopback_port(port))
      throw std::runtime_error("service did not start: " + slurp(log));
  }
  ostrel::RepositoryServiceClient client() const {
    return ostrel::RepositoryServiceClient(ostrel::make_backend_channel("127.0.0.1:" + std::to_string(port)));
  }
};

// A hook that says it runs, then holds git until the test lets it go.
void holding_hook_at(const fs::path& hook, const fs::path& reached, const fs::path& release) {
  fs::create_directories(hook.parent_path());
  std::ofstream(hook) << "#!/bin/sh\ntouch \"" << reached.string() << "\"\nwhile [ ! -e \"" << release.string()
                      << "\" ]; do sleep 0.1; done\n";
  fs::permissions(hook, fs::perms::owner_all);
}

void holding_hook(const fs::path& repo, const std::string& name, const fs::path& reached, const fs::path& release) {
  holding_hook_at(repo / ".git" / "hooks" / name, reached, release);
}

grpc::Status clone(ostrel::RepositoryServiceClient& client, const std::string& url, const fs::path& path) {
  v1::CloneRequest req;
  req.set_url(url);
  req.set_path(path.string());
  v1::CloneResponse resp;
  grpc::ClientContext rpc_ctx;
  rpc_ctx.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(180));
  return client.call([&](auto& stub) { return stub.CloneRepo(&rpc_ctx, req, &resp); });
}

// The first notification of a fresh subscription (the service sends one when it has anything).
v1::ProposedActionsNotification first_proposed_actions(ostrel::RepositoryServiceClient& client, const std::string& id) {
  v1::ProposedActionsRequest req;
  req.mutable_repo_id()->set_value(id);
  v1::ProposedActionsNotification n;
  grpc::ClientContext rpc_ctx;
  rpc_ctx.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(60));
  client.call([&](auto& stub) {
    auto reader = stub.StreamProposedActions(&rpc_ctx, req);
    reader->Read(&n);
    rpc_ctx.TryCancel();
    return reader->Finish();
  });
  return n;
}

const v1::ProposedAction* named(const v1::ProposedActionsNotification& n, std::string_view name) {
  for (const auto& a : n.actions())
    if (a.name() == name) return &a;
  return nullptr;
}

std::string names(const v1::ProposedActionsNotification& n) {
  std::string out;
  for (const auto& a : n.actions()) out += a.name() + "\n";
  return out;
}

struct KilledServiceTest : ::testing::Test {
  static void SetUpTestSuite() { ::setenv("OSTREL_SERVICE_TOKEN", kRecoveryToken, 1); }
  TempDir tmp;
  fs::path release = tmp.path / "release";
  // Whatever happens, no hook is left waiting.
  ~KilledServiceTest() override { write(release, ""); }
};

// Runs `call` on its own thread, waits for the hook to be reached, kills the service and answers
// the call's status.
template <typename Call>
grpc::Status kill_during(Service& svc, const fs::path& reached, Call call) {
  grpc::Status status;
  std::thread caller([&] { status = call(); });
  const bool held = ::ostrel::testing::wait_until([&] { return fs::exists(reached); }, std::chrono::seconds(120));
  ::kill(svc.proc->pid, SIGKILL);
  caller.join();
  EXPECT_TRUE(held) << slurp(svc.log);
  svc.proc->wait_exit(60000);
  return status;
}

TEST_F(KilledServiceTest, TheNextStartTellsTheApplicationWhatTheKilledOperationLeft) {
  const fs::path run_dir = tmp.path / "run";
  const fs::path repo = tmp.path / "repo";
  init_repo(repo);
  commit_file(repo, "a.txt", "a\n", "base");
  git(repo, {"checkout", "-q", "-b", "feature"});
  commit_file(repo, "b.txt", "b\n", "feature");
  git(repo, {"checkout", "-q", "main"});
  commit_file(repo, "c.txt", "c\n", "main");
  const std::string before_merge = git(repo, {"rev-parse", "HEAD"}).substr(0, 40);

  std::string id;
  {
    // A merge killed after git made the merge commit (git runs post-merge after it).
    holding_hook(repo, "post-merge", tmp.path / "merge-reached", release);
    Service svc(run_dir, tmp.path / "first.log");
    auto client = svc.client();
    v1::OpenRepoRequest open;
    open.set_path(repo.string());
    v1::OpenRepoResponse opened;
    grpc::ClientContext octx;
    ASSERT_TRUE(client.call([&](auto& stub) { return stub.OpenRepo(&octx, open, &opened); }).ok());
    id = opened.repo_id().value();
    grpc::Status merged = kill_during(svc, tmp.path / "merge-reached", [&] {
      v1::GitMergeRequest req;
      req.mutable_repo_id()->set_value(id);
      req.set_source("feature");
      v1::SyncResponse resp;
      grpc::ClientContext rpc_ctx;
      rpc_ctx.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(180));
      return client.call([&](auto& stub) { return stub.GitMerge(&rpc_ctx, req, &resp); });
    });
    EXPECT_EQ(merged.error_code(), grpc::StatusCode::UNAVAILABLE) << merged.error_message();
  }
  write(release, "");
  fs::remove(repo / ".git" / "hooks" / "post-merge");
  fs::remove(release);
  {
    // The merge commit is there; the restore point is completed at the start, and told.
    Service svc(run_dir, tmp.path / "second.log");
    auto client = svc.client();
    auto told = first_proposed_actions(client, id);
    const auto* kept = named(told, "Restore point of the interrupted merge kept");
    ASSERT_NE(kept, nullptr) << names(told) << slurp(svc.log);
    EXPECT_EQ(kept->category(), "recovery");
    EXPECT_TRUE(kept->guide_only());
    EXPECT_NE(kept->description().find(before_merge.substr(0, 7)), std::string::npos) << kept->description();

    v1::RebaseCheckpointRequest creq;
    creq.mutable_repo_id()->set_value(id);
    v1::GetLatestRebaseCheckpointResponse checkpoint;
    grpc::ClientContext cctx;
    ASSERT_TRUE(client.call([&](auto& stub) { return stub.GetLatestRebaseCheckpoint(&cctx, creq, &checkpoint); }).ok());
    ASSERT_TRUE(checkpoint.has_checkpoint());
    EXPECT_EQ(checkpoint.checkpoint().before_commit(), before_merge);
    EXPECT_EQ(checkpoint.checkpoint().after_commit(), git(repo, {"rev-parse", "HEAD"}).substr(0, 40));
    EXPECT_TRUE(checkpoint.checkpoint().can_undo());

    // A commit killed after git made it (git runs post-commit after it).
    holding_hook(repo, "post-commit", tmp.path / "commit-reached", release);
    write(repo / "d.txt", "d\n");
    git(repo, {"add", "d.txt"});
    grpc::Status committed = kill_during(svc, tmp.path / "commit-reached", [&] {
      v1::CommitRequest req;
      req.mutable_repo_id()->set_value(id);
      req.set_message("Add d");
      req.set_sign(false);
      v1::CommitResponse resp;
      grpc::ClientContext rpc_ctx;
      rpc_ctx.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(180));
      return client.call([&](auto& stub) { return stub.GitCommit(&rpc_ctx, req, &resp); });
    });
    EXPECT_EQ(committed.error_code(), grpc::StatusCode::UNAVAILABLE) << committed.error_message();
  }
  write(release, "");
  {
    Service svc(run_dir, tmp.path / "third.log");
    auto client = svc.client();
    auto told = first_proposed_actions(client, id);
    const auto* landed = named(told, "Check the commit made when the git service stopped");
    ASSERT_NE(landed, nullptr) << names(told) << slurp(svc.log);
    EXPECT_NE(landed->description().find("\"Add d\""), std::string::npos) << landed->description();
    EXPECT_NE(landed->description().find(git(repo, {"rev-parse", "--short=7", "HEAD"}).substr(0, 7)),
              std::string::npos);
    // The service's files of the commit are gone.
    for (const auto& e : fs::directory_iterator(run_dir))
      EXPECT_FALSE(e.path().filename().string().starts_with("COMMIT_EDITMSG_")) << e.path();
  }
}

// A clone killed after git checked it out (git runs the template's post-checkout hook then): the
// next start removes what it had made, and the same clone to the same path works.
TEST_F(KilledServiceTest, AKilledCloneLeavesNothingInTheWayOfItsRetry) {
  const fs::path run_dir = tmp.path / "run";
  const fs::path src = tmp.path / "src";
  init_repo(src);
  commit_file(src, "a.txt", "a\n", "first");
  const fs::path templates = tmp.path / "templates";
  holding_hook_at(templates / "hooks" / "post-checkout", tmp.path / "clone-reached", release);
  const fs::path config = tmp.path / "gitconfig";
  write(config, "[init]\n\ttemplateDir = " + templates.string() + "\n");
  const fs::path target = tmp.path / "clone";
  const std::string url = "file://" + src.string();
  {
    Service svc(run_dir, tmp.path / "first.log", {"GIT_CONFIG_GLOBAL=" + config.string()});
    auto client = svc.client();
    grpc::Status cloned = kill_during(svc, tmp.path / "clone-reached", [&] { return clone(client, url, target); });
    EXPECT_FALSE(cloned.ok());
  }
  write(release, "");
  ASSERT_TRUE(fs::exists(target / ".git"));  // the half-made clone the kill left
  Service svc(run_dir, tmp.path / "second.log");
  EXPECT_FALSE(fs::exists(target)) << slurp(svc.log);
  auto client = svc.client();
  grpc::Status again = clone(client, url, target);
  EXPECT_TRUE(again.ok()) << again.error_message();
  EXPECT_EQ(git(target, {"rev-parse", "HEAD"}), git(src, {"rev-parse", "HEAD"}));
}

}  // namespace
