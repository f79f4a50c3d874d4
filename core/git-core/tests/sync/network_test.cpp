// Fetch, pull and push over the network transports, against git on an identical twin: a
// `git daemon` for git://, and `git http-backend` behind Basic authentication, where the login
// reaches git only through our credential helper and the credential service.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "base/context.h"
#include "repo/registry.h"
#include "service/repository_service.h"
#include "ostrel/common/process.h"
#include "ostrel/common/testing/git_http_server.h"
#include "ostrel/common/testing/ports.h"
#include "tests/support/credential_login.h"
#include "tests/support/fixture.h"
#include "tests/support/repo_state.h"

namespace ostrel::git_core::sync {
namespace {

using namespace gitclient::v1;
using testing::commit_file;
using testing::git;
using testing::init_repo;
using testing::run;
using testing::TempDir;
namespace fs = std::filesystem;

std::string bare_refs(const fs::path& bare) {
  return run({"git", "for-each-ref", "--format=%(refname) %(objectname)"}, bare).out;
}

// A `git daemon` serving one folder on a free loopback port, pushes allowed; stopped at scope end.
class GitDaemon {
 public:
  explicit GitDaemon(const fs::path& base) : port_(::ostrel::testing::free_loopback_port()) {
    pid_ = fork();
    if (pid_ == 0) {
      setpgid(0, 0);
      std::string listen = "--listen=127.0.0.1", port = "--port=" + std::to_string(port_),
                  base_path = "--base-path=" + base.string();
      execlp("git", "git", "daemon", "--reuseaddr", listen.c_str(), port.c_str(), base_path.c_str(), "--export-all",
             "--enable=receive-pack", base.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    // Ready once it answers a listing.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      if (run({"git", "ls-remote", url("origin.git")}).status == 0) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "git daemon did not answer";
  }
  ~GitDaemon() {
    if (pid_ > 0) {
      kill(-pid_, SIGTERM);
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
  }
  std::string url(const std::string& name) const { return "git://127.0.0.1:" + std::to_string(port_) + "/" + name; }

 private:
  int port_;
  pid_t pid_ = -1;
};

// srv/origin.git and srv/twin_origin.git are identical bare repositories; work and twin are clones
// of them. The service works on work, git on twin.
struct NetworkFixture {
  TempDir dir;
  TempDir run_dir;
  ServiceContext g;
  service::RepositoryServiceImpl svc{g};
  fs::path srv, origin, twin_origin, work, twin;
  std::string id;
  grpc::ServerContext ctx;

  NetworkFixture() {
    init_context(g, run_dir.path);
    auto seed = dir.path / "seed";
    init_repo(seed);
    commit_file(seed, "README.md", "hello\n", "base");
    srv = dir.path / "srv";
    origin = srv / "origin.git";
    twin_origin = srv / "twin_origin.git";
    for (const auto& bare : {origin, twin_origin}) {
      git(dir.path, {"clone", "-q", "--bare", seed.string(), bare.string()});
      git(bare, {"config", "http.receivepack", "true"});
    }
    work = dir.path / "work";
    twin = dir.path / "twin";
    git(dir.path, {"clone", "-q", origin.string(), work.string()});
    git(dir.path, {"clone", "-q", twin_origin.string(), twin.string()});
  }
  void point_at(const std::string& work_url, const std::string& twin_url) {
    git(work, {"remote", "set-url", "origin", work_url});
    git(twin, {"remote", "set-url", "origin", twin_url});
    id = repo::register_repo(g, work);
  }
  void upstream_commit(const std::string& file) {
    for (const auto& bare : {origin, twin_origin}) {
      auto scratch = dir.path / ("scratch-" + bare.filename().string());
      fs::remove_all(scratch);
      git(dir.path, {"clone", "-q", bare.string(), scratch.string()});
      commit_file(scratch, file, file + "\n", "upstream " + file);
      git(scratch, {"push", "-q", "origin", "main"});
    }
  }
  Result<std::string> call(grpc::Status (service::RepositoryServiceImpl::*method)(grpc::ServerContext*, const SyncRequest*,
                                                                                  SyncResponse*),
                           const std::string& remote, bool set_upstream = false, const std::string& branch = {}) {
    SyncRequest req;
    req.mutable_repo_id()->set_value(id);
    req.set_remote(remote);
    req.set_branch(branch);
    req.set_set_upstream(set_upstream);
    SyncResponse resp;
    auto st = (svc.*method)(&ctx, &req, &resp);
    if (!st.ok()) return Error{static_cast<ErrorCode>(st.error_code()), st.error_message()};
    return resp.message();
  }
  // Fetch, a fast-forward pull and a push of a new branch, each checked against git on the twin.
  void sync_round_matches_git() {
    upstream_commit("up.txt");
    auto fetched = call(&service::RepositoryServiceImpl::Fetch, "origin");
    ASSERT_TRUE(fetched.ok()) << fetched.error().message;
    EXPECT_EQ(*fetched, "Fetched");
    git(twin, {"fetch", "-q", "origin"});
    EXPECT_EQ(testing::repo_state(work), testing::repo_state(twin));

    auto pulled = call(&service::RepositoryServiceImpl::Pull, "origin");
    ASSERT_TRUE(pulled.ok()) << pulled.error().message;
    git(twin, {"pull", "-q", "--ff-only", "origin", "main"});
    EXPECT_EQ(testing::repo_state(work), testing::repo_state(twin));

    for (const auto& r : {work, twin}) {
      git(r, {"checkout", "-q", "-b", "feature"});
      commit_file(r, "feat.txt", "f\n", "feature");
    }
    auto pushed = call(&service::RepositoryServiceImpl::Push, "origin", true, "feature");
    ASSERT_TRUE(pushed.ok()) << pushed.error().message;
    EXPECT_EQ(*pushed, "Pushed");
    git(twin, {"push", "-q", "--set-upstream", "origin", "feature"});
    EXPECT_EQ(bare_refs(origin), bare_refs(twin_origin));
    EXPECT_EQ(testing::repo_state(work), testing::repo_state(twin));
  }
};

TEST(NetworkSync, GitProtocolMatchesGit) {
  NetworkFixture f;
  GitDaemon daemon(f.srv);
  f.point_at(daemon.url("origin.git"), daemon.url("twin_origin.git"));
  f.sync_round_matches_git();
}

TEST(NetworkSync, HttpBasicLoginComesOnlyFromTheCredentialService) {
  const char* bin = getenv("OSTREL_GIT_CORE_BIN");
  if (!bin) GTEST_SKIP() << "OSTREL_GIT_CORE_BIN not set";
  const std::string kToken = "net-token-5521";
  NetworkFixture f;
  ::ostrel::testing::GitHttpServer server(f.srv, "alice", kToken);

  testing::CredentialLogin login(f.g, f.run_dir.path, bin);

  // The twin logs in through its URL; the service's clone has no login of its own.
  const std::string twin_url = "http://alice:" + kToken + "@127.0.0.1:" +
                               server.url("twin_origin.git").substr(std::string("http://127.0.0.1:").size());
  f.point_at(server.url("origin.git"), twin_url);

  // Nothing stored: the server refuses, the fetch fails (never reported as fetched) and nothing moved.
  const std::string before = testing::repo_state(f.work);
  auto refused = f.call(&service::RepositoryServiceImpl::Fetch, "origin");
  ASSERT_FALSE(refused.ok());
  EXPECT_GT(server.refused(), 0);
  EXPECT_EQ(testing::repo_state(f.work), before);

  login.store("http://127.0.0.1", "alice", kToken);
  f.sync_round_matches_git();
  EXPECT_GT(server.accepted(), 0);
  EXPECT_GT(login.reveals(), 0u);
  // The login lives in the credential service only, never in the clone's configuration.
  EXPECT_EQ(run({"git", "config", "--list"}, f.work).out.find(kToken), std::string::npos);
}

}  // namespace
}  // namespace ostrel::git_core::sync
