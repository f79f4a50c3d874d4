// Fetch, pull and push over the network transports, against git on an identical twin: a
// `git daemon` for git://, `git http-backend` behind Basic authentication, where the login
// reaches git only through our credential helper and the credential service, and the same server
// behind a TLS front, trusted through the trust settings' CA bundle and certificate pin.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <optional>

#include "context/context.h"
#include "repo/registry.h"
#include "service/repository_service.h"
#include "ostrel/common/process.h"
#include "ostrel/common/atomic_file.h"
#include "ostrel/common/testing/git_http_server.h"
#include "tests/support/credential_login.h"
#include "tests/support/fixture.h"
#include "tests/support/repo_state.h"
#include "tests/sync/git_daemon.h"
#include "tests/sync/tls_front.h"

namespace ostrel::git_core::sync {
namespace {

using namespace gitclient::v1;
using testing::commit_file;
using testing::git;
using testing::GitDaemon;
using testing::init_repo;
using testing::run;
using testing::TempDir;
using testing::TlsFront;
namespace fs = std::filesystem;

std::string bare_refs(const fs::path& bare) {
  return run({"git", "for-each-ref", "--format=%(refname) %(objectname)"}, bare).out;
}

// srv/origin.git and srv/twin_origin.git are identical bare repositories; work and twin are clones
// of them. The service works on work, git on twin.
struct NetworkFixture {
  TempDir dir;
  TempDir run_dir;
  ServiceContext ctx;
  service::RepositoryServiceImpl svc{ctx};
  fs::path srv, origin, twin_origin, work, twin;
  std::string id;
  grpc::ServerContext rpc_ctx;

  NetworkFixture() {
    init_context(ctx, run_dir.path);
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
    id = repo::register_repo(ctx, work);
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
  Result<std::string> call(grpc::Status (service::RepositoryServiceImpl::*method)(grpc::ServerContext*,
                                                                                  const SyncRequest*, SyncResponse*),
                           const std::string& remote, bool set_upstream = false, const std::string& branch = {}) {
    SyncRequest req;
    req.mutable_repo_id()->set_value(id);
    req.set_remote(remote);
    req.set_branch(branch);
    req.set_set_upstream(set_upstream);
    SyncResponse resp;
    auto st = (svc.*method)(&rpc_ctx, &req, &resp);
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
  GitDaemon daemon(f.srv, "origin.git");
  f.point_at(daemon.url("origin.git"), daemon.url("twin_origin.git"));
  f.sync_round_matches_git();
}

TEST(NetworkSync, HttpBasicLoginComesOnlyFromTheCredentialService) {
  const char* bin = getenv("OSTREL_GIT_CORE_BIN");
  if (!bin) GTEST_SKIP() << "OSTREL_GIT_CORE_BIN not set";
  const std::string kToken = "net-token-5521";
  NetworkFixture f;
  ::ostrel::testing::GitHttpServer server(f.srv, "alice", kToken);

  testing::CredentialLogin login(f.ctx, f.run_dir.path, bin);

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

  login.store("http://127.0.0.1:" + std::to_string(server.port()), "alice", kToken);
  f.sync_round_matches_git();
  EXPECT_GT(server.accepted(), 0);
  EXPECT_GT(login.reveals(), 0u);
  // The login lives in the credential service only, never in the clone's configuration.
  EXPECT_EQ(run({"git", "config", "--list"}, f.work).out.find(kToken), std::string::npos);
}

// A user's own helper in the global configuration neither answers for the service's fetch (with
// a stale password it would decide the login) nor is handed our login to keep in its plain file.
TEST(NetworkSync, UsersOwnCredentialHelperIsNeverAsked) {
  const char* bin = getenv("OSTREL_GIT_CORE_BIN");
  if (!bin) GTEST_SKIP() << "OSTREL_GIT_CORE_BIN not set";
  const std::string kToken = "net-token-7730";
  struct Case {
    const char* name;
    bool stale;  // the user's store holds a wrong password for this very remote; else nothing
  };
  for (const Case& c : {Case{"stale password", true}, Case{"empty store", false}}) {
    SCOPED_TRACE(c.name);
    NetworkFixture f;
    ::ostrel::testing::GitHttpServer server(f.srv, "alice", kToken);
    testing::CredentialLogin login(f.ctx, f.run_dir.path, bin);
    const fs::path store = f.dir.path / "user-credentials";
    // As git's store helper writes a login (port encoded, path kept for credential.useHttpPath).
    const std::string stored =
        c.stale ? "http://alice:stale-pw@127.0.0.1%3a" + std::to_string(server.port()) + "/origin.git\n" : "";
    testing::write(store, stored);
    const fs::path global = f.dir.path / "user-gitconfig";
    testing::write(global, "[credential]\n\thelper = store --file=" + store.string() + "\n");
    testing::ScopedVariable user_config("GIT_CONFIG_GLOBAL", global.string());
    f.point_at(server.url("origin.git"), server.url("twin_origin.git"));
    login.store("http://127.0.0.1:" + std::to_string(server.port()), "alice", kToken);

    f.upstream_commit("up.txt");
    auto fetched = f.call(&service::RepositoryServiceImpl::Fetch, "origin");
    ASSERT_TRUE(fetched.ok()) << fetched.error().message;
    EXPECT_EQ(*fetched, "Fetched");
    EXPECT_GT(login.reveals(), 0u);
    EXPECT_EQ(run({"git", "rev-parse", "origin/main"}, f.work).out,
              run({"git", "rev-parse", "main"}, f.srv / "origin.git").out);
    std::ifstream in(store, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), stored);
  }
}

// Sets one variable of this process for a scope, then puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// The trust settings file the service reads before every network command.
void write_trust(const NetworkFixture& f, const std::string& json) {
  EXPECT_TRUE(ostrel::write_file_atomic(f.run_dir.path / "security" / "trust.json", json).ok());
}

std::string trust_json(const std::string& ca_bundle, int port, const std::string& digest) {
  std::string pins = digest.empty() ? ""
                                    : R"(,"pinned_certs":[{"host":"127.0.0.1","port":)" + std::to_string(port) +
                                          R"(,"sha256":")" + digest + R"("}])";
  std::string bundle = ca_bundle.empty() ? R"("use_system_ca":true)" : R"("ca_bundle_path":")" + ca_bundle + R"(")";
  return "{" + bundle + pins + "}";
}

TEST(NetworkSyncTls, PinnedHttpsRemoteTrustedThroughTheCaBundle) {
  NetworkFixture f;
  ::ostrel::testing::GitHttpServer server(f.srv, "alice", "tls-pw");
  TlsFront front(f.dir.path, server.port());
  auto with_login = [&](const std::string& name) {
    return "https://alice:tls-pw@127.0.0.1:" + std::to_string(front.port()) + "/" + name;
  };
  f.point_at(with_login("origin.git"), with_login("twin_origin.git"));
  // The twin's git trusts the certificate through the environment (which wins over its config);
  // the service must set or clear the variable itself from the trust settings.
  ScopedEnv trusted("GIT_SSL_CAINFO", front.cert().string());
  f.upstream_commit("up.txt");
  const std::string before = testing::repo_state(f.work);
  const std::string digest_hex = [&] {
    std::string h;
    for (char c : front.fingerprint())
      if (c != ':') h.push_back(c);
    return h;
  }();

  // A wrong pin: every network command is refused with the pin's text before git starts, so no
  // request reaches the server and nothing in the clone moves.
  const std::string wrong(64, 'A');
  write_trust(f, trust_json(front.cert().string(), front.port(), wrong));
  const std::string mismatch = "TLS pin mismatch for 127.0.0.1:" + std::to_string(front.port()) + ". Expected " +
                               wrong + " but got " + digest_hex + ".";
  for (auto method : {&service::RepositoryServiceImpl::Fetch, &service::RepositoryServiceImpl::Pull,
                      &service::RepositoryServiceImpl::Push}) {
    auto refused = f.call(method, "origin");
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().message.find(mismatch), std::string::npos) << refused.error().message;
  }
  EXPECT_EQ(server.accepted() + server.refused(), 0);
  EXPECT_EQ(testing::repo_state(f.work), before);

  // The right pin but no CA bundle: the pin passes, git then refuses the unknown issuer (the
  // service clears the inherited variable); the failure is reported and nothing moved.
  write_trust(f, trust_json("", front.port(), front.fingerprint()));
  auto untrusted = f.call(&service::RepositoryServiceImpl::Fetch, "origin");
  ASSERT_FALSE(untrusted.ok());
  EXPECT_NE(untrusted.error().message.find("certificate"), std::string::npos) << untrusted.error().message;
  EXPECT_EQ(server.accepted() + server.refused(), 0);
  EXPECT_EQ(testing::repo_state(f.work), before);

  // The right pin and the certificate as CA bundle: the fetch agrees with git's on the twin.
  write_trust(f, trust_json(front.cert().string(), front.port(), front.fingerprint()));
  auto fetched = f.call(&service::RepositoryServiceImpl::Fetch, "origin");
  ASSERT_TRUE(fetched.ok()) << fetched.error().message;
  EXPECT_EQ(*fetched, "Fetched");
  git(f.twin, {"fetch", "-q", "origin"});
  EXPECT_EQ(testing::repo_state(f.work), testing::repo_state(f.twin));
  EXPECT_NE(testing::repo_state(f.work), before);
  EXPECT_GT(server.accepted(), 0);
}

}  // namespace
}  // namespace ostrel::git_core::sync
