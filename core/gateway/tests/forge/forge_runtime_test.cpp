// The forge runtime around the adapters: the registry, which stored token signs which adapter in,
// the refresh, request resolution with bound accounts, the merge gate, and the pull-request and
// CI services as a gRPC client sees them.
#include <gtest/gtest.h>
#include <grpcpp/grpcpp.h>

#include <cstdlib>
#include <fstream>
#include <thread>

#include "forge/ci_service.h"
#include "forge/credentials.h"
#include "forge/github/github_adapter.h"
#include "forge/gitlab/gitlab_adapter.h"
#include "forge/merge_gate.h"
#include "ostrel/common/rpc/status.h"
#include "forge/pull_request_service.h"
#include "forge/refresh.h"
#include "forge/fake_forge.h"
#include "support/harness.h"

namespace ostrel::gateway::forge {
namespace {

using test::FakeForge;
using namespace std::chrono_literals;

// ---- Fakes of the git service's policy check and of the credential service ----

class FakeCredentials final : public v1::CredentialService::Service {
 public:
  // The two halves go out by different calls: ListCredentials returns just the metadata, and the
  // secret leaves through RevealCredential, which finds the entry by its id.
  struct Entry {
    v1::CredentialMetadata meta;
    std::string secret;
  };
  // Handlers read this from gRPC's own threads without a lock, so a test fills it before it hands
  // the fake to a server and leaves it alone afterwards.
  std::vector<Entry> entries;
  std::atomic<int> reveals{0};

  grpc::Status ListCredentials(grpc::ServerContext*, const v1::ListCredentialsRequest*,
                               v1::ListCredentialsResponse* out) override {
    for (const auto& e : entries) *out->add_items() = e.meta;
    return grpc::Status::OK;
  }
  grpc::Status RevealCredential(grpc::ServerContext*, const v1::RevealCredentialRequest* req,
                                v1::CredentialSecret* out) override {
    ++reveals;
    for (const auto& e : entries)
      if (e.meta.id() == req->id()) {
        *out->mutable_credential() = e.meta;
        out->set_secret(e.secret);
        return grpc::Status::OK;
      }
    // An id that matches no entry ends as a NOT_FOUND status. The "missing" binding in the
    // resolution test relies on this.
    return {grpc::StatusCode::NOT_FOUND, "credential not found"};
  }
};

// Records each request, then replies with what the test put in `answer` and `status`. The fields
// have no lock: a test changes them between blocking calls, when no handler is running. With a
// status other than OK, the gRPC client gets the status and not the answer.
class FakePolicy final : public v1::PolicyService::Service {
 public:
  v1::ValidationResult answer;
  grpc::Status status = grpc::Status::OK;
  std::vector<v1::CommitValidationRequest> seen;
  grpc::Status ValidateCommit(grpc::ServerContext*, const v1::CommitValidationRequest* req,
                              v1::ValidationResult* out) override {
    seen.push_back(*req);
    *out = answer;
    return status;
  }
};

// A gRPC server on 127.0.0.1 for the given services.
struct LocalServer {
  // Port 0 lets the system pick a free port, so tests don't collide. BuildAndStart() writes the
  // chosen number into `port`, which is why channel() works only after construction. The services
  // are registered as raw pointers and stay owned by the caller, so they must outlive this object.
  explicit LocalServer(std::vector<grpc::Service*> services) {
    grpc::ServerBuilder b;
    b.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &port);
    for (auto* s : services) b.RegisterService(s);
    server = b.BuildAndStart();
  }
  // The deadline gives running calls one second to finish and then cancels them, so a stuck call
  // can't hang the end of a test.
  ~LocalServer() { server->Shutdown(std::chrono::system_clock::now() + 1s); }
  std::shared_ptr<grpc::Channel> channel() const {
    return grpc::CreateChannel("127.0.0.1:" + std::to_string(port), grpc::InsecureChannelCredentials());
  }
  int port = 0;
  std::unique_ptr<grpc::Server> server;
};

// Builds the metadata of one stored credential. In these tests kind 1 entries can become an
// adapter's token, while kind 2 entries hold passwords and must not. `updated` decides between
// several credentials for one host.
v1::CredentialMetadata meta(const std::string& id, int kind, const std::string& service, const std::string& host,
                            const std::string& label = "", const std::string& username = "", uint64_t updated = 0) {
  v1::CredentialMetadata m;
  m.set_id(id);
  m.set_kind(v1::CredentialKind(kind));
  m.set_service(service);
  m.set_host(host);
  m.set_label(label);
  m.set_username(username);
  m.set_updated_at_unix(updated);
  return m;
}

// Sets variables for one test and restores them.
struct EnvVars {
  // For each name, nullopt removes the variable, while an empty string leaves it set but empty;
  // the refresh test depends on that difference. The old value is copied into a string before the
  // change, because setenv may invalidate the pointer that getenv returned. The environment
  // belongs to the whole process, so create this before starting threads that read it.
  explicit EnvVars(std::map<std::string, std::optional<std::string>> vars) {
    for (const auto& [k, v] : vars) {
      const char* old = std::getenv(k.c_str());
      saved[k] = old ? std::optional<std::string>(old) : std::nullopt;
      if (v) ::setenv(k.c_str(), v->c_str(), 1);
      else ::unsetenv(k.c_str());
    }
  }
  // A variable that didn't exist before is removed again and not left empty. Nested instances
  // unwind in reverse order, so each puts back what it found.
  ~EnvVars() {
    for (const auto& [k, v] : saved) {
      if (v) ::setenv(k.c_str(), v->c_str(), 1);
      else ::unsetenv(k.c_str());
    }
  }
  std::map<std::string, std::optional<std::string>> saved;
};

// Clears the forge variables of the machine that runs the tests. Without this, a token in a
// developer's shell could register an adapter and change the results.
const std::map<std::string, std::optional<std::string>> kNoForgeVars{
    {"GITHUB_TOKEN", std::nullopt},          {"GITHUB_API_BASE", std::nullopt},
    {"GITLAB_TOKEN", std::nullopt},          {"GITLAB_API_BASE", std::nullopt},
    {"GITEA_TOKEN", std::nullopt},           {"GITEA_API_BASE", std::nullopt},
    {"BITBUCKET_USERNAME", std::nullopt},    {"BITBUCKET_APP_PASSWORD", std::nullopt},
    {"BITBUCKET_API_BASE", std::nullopt},    {"AZURE_DEVOPS_TOKEN", std::nullopt},
    {"AZURE_DEVOPS_API_BASE", std::nullopt}, {"AZURE_DEVOPS_USERNAME", std::nullopt}};

// Starts from the cleared set and lays `extra` over it. With {"GITHUB_TOKEN", "t"}, that one
// variable is set and the other eleven stay unset.
std::map<std::string, std::optional<std::string>> vars(std::map<std::string, std::optional<std::string>> extra) {
  auto all = kNoForgeVars;
  for (auto& [k, v] : extra) all[k] = v;
  return all;
}

gitclient::v1::RepoRemoteDescriptor remote(const std::string& name, const std::string& url) {
  gitclient::v1::RepoRemoteDescriptor r;
  r.set_name(name);
  r.add_urls(url);
  return r;
}

// The runtime with a fresh registry, remote store, run directory and (optionally) credentials.
struct Runtime {
  // The order of the members matters here. `env` reads dir.path, so `dir` must be declared first.
  // On destruction `rt` goes first and drops its clients, then the credential server shuts down,
  // and then the variable is restored.
  Runtime() : env({{"OSTREL_RUN_DIR", dir.path.string()}}) {
    rt.registry = ForgeAdapters::make_default();
    rt.remotes = std::make_shared<system::RepoRemoteStore>();
  }
  // Serves the fake over a real local connection and replaces the runtime's clients with a set in
  // which just the credential client is filled in. The caller keeps `creds`, which must outlive
  // this Runtime because the server holds a pointer to it. The audit file is placed in the test's
  // own directory.
  void with_credentials(FakeCredentials& creds) {
    cred_server = std::make_unique<LocalServer>(std::vector<grpc::Service*>{&creds});
    forwarding::InnerClients clients;
    clients.credentials = std::make_shared<CredentialServiceClient>(cred_server->channel());
    rt.clients = clients;
    rt.context.trust = std::make_shared<const trust::TrustEnforcer>(formats::TrustSettings{},
                                                                    trust::TrustAudit{dir.path / "audit.jsonl"});
  }
  // Opening the stream truncates the file, so a second write replaces the first. The temporary
  // stream closes at the end of the statement, so the text is on disk before the code under test
  // reads it.
  void write(const std::string& file, const std::string& text) {
    std::filesystem::create_directories(dir.path / "integrations");
    std::ofstream(dir.path / "integrations" / file) << text;
  }
  test::TempDir dir;
  EnvVars env;
  std::unique_ptr<LocalServer> cred_server;
  ForgeRuntime rt;
};

Result<std::shared_ptr<gitlab::GitlabAdapter>> gitlab_for_test(const FakeForge& forge) {
  return gitlab::GitlabAdapter::create("t", forge.base("/api/v4/"), ForgeContext{});
}

// ---- Registry and sample adapter ----

TEST(ForgeRegistry, LookUpOrderAndTheDefaultsHostRule) {
  // The adapter given to the constructor is the fallback, used when neither the host nor a default
  // for the provider gives an answer.
  ForgeAdapters reg(std::make_shared<MockForgeAdapter>());
  auto gh_default = *github::GithubAdapter::create("t", std::nullopt, ForgeContext{});
  auto ghe = *github::GithubAdapter::create("t", "https://ghe.example.test/api/v3", ForgeContext{});
  auto gitea_host = std::make_shared<MockForgeAdapter>();
  reg.register_default(1, gh_default);
  // Registered with capitals and looked up below in another spelling: host names compare without
  // regard to case.
  reg.register_for_host(1, "GHE.example.test", ghe);
  reg.register_for_host(5, "git.example.test", gitea_host);
  reg.register_for_host(0, "git.example.test", gitea_host);
  // The user name, password and port 8443 are dropped before the comparison, leaving
  // ghe.example.test. The next line does the same for the scp-like form. There the host is
  // registered under 5 and 0 but not under 1, and the look-up for 1 still finds it.
  EXPECT_EQ(reg.adapter_for_remote(1, "https://user:pw@GHE.Example.Test:8443/o/n.git"), ghe);
  EXPECT_EQ(reg.adapter_for_remote(1, "git@git.example.test:o/n.git"), gitea_host);
  EXPECT_EQ(reg.adapter_for_remote(1, "https://github.com/o/n"), gh_default);
  EXPECT_EQ(reg.adapter_for_remote(1, std::nullopt), gh_default);
  // The API host counts as public GitHub, so it gets the default account just as github.com does.
  EXPECT_EQ(reg.adapter_for_remote(1, "https://api.github.com/x"), gh_default);
  // A self-hosted host without its own adapter never reaches the public account.
  auto other = reg.adapter_for_remote(1, "https://code.corp.test/o/n.git");
  ASSERT_NE(other, gh_default);
  // The look-up itself doesn't fail. It hands back an adapter that refuses when it is used, so the
  // caller sees an ordinary error from the operation.
  auto refused = other->list_pull_requests("o/n", "", 0, 1);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().code, ErrorCode::kFailedPrecondition);
  EXPECT_EQ(refused.error().message, "no GitHub account for code.corp.test");
  // Provider 2 has no default account at all, so there is no token to hold back, and the same
  // unknown host gets the fallback instead of a refusal.
  EXPECT_EQ(reg.adapter_for_remote(2, "https://code.corp.test/o/n.git")->name(), "sample");
  // A host made of blanks is treated as no host, so this registration becomes the default for
  // provider 2.
  reg.register_for_host(2, "  ", gh_default);
  EXPECT_EQ(reg.adapter_for_remote(2, std::nullopt), gh_default);
  reg.clear_dynamic();
  // The one adapter still counted is the fallback from the constructor; the defaults and the host
  // entries are gone.
  EXPECT_EQ(reg.size(), 1u);
}

// A forge call that comes while the gateway is still loading its adapters waits for them instead
// of answering a real forge's remote from the sample adapter; past the wait's limit it is refused.
TEST(ForgeRegistry, LookUpsWaitForTheFirstRefresh) {
  auto reg = ForgeAdapters::make_default();
  // The limit is far above the 100 ms sleep below, so a slow machine doesn't turn the wait into a
  // refusal.
  reg->expect_refresh(std::chrono::seconds(60));
  auto github = std::shared_ptr<const ForgeAdapter>(*github::GithubAdapter::create("t", std::nullopt, ForgeContext{}));
  std::shared_ptr<const ForgeAdapter> seen;
  std::thread lookup([&] { seen = reg->adapter_for_remote(1, "https://github.com/o/n.git"); });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the look-up is waiting by now
  std::map<AdapterKey, std::shared_ptr<const ForgeAdapter>> entries;
  // An empty host in the key marks the provider's default entry, the one used for github.com.
  entries[{1, ""}] = github;
  reg->replace_dynamic(std::move(entries));
  // The join must come before `seen` is read: it ends the other thread's write and makes it
  // visible here. If that thread started late, it would find the new entries at once, so the test
  // still passes.
  lookup.join();
  EXPECT_EQ(seen, github);

  // A refresh that never comes: after the limit the look-up is refused as unavailable, on every
  // operation; the sample adapter would answer a real repository with an empty list as if listed.
  auto stalled = ForgeAdapters::make_default();
  stalled->expect_refresh(std::chrono::milliseconds(50));
  // Blocks for about 50 ms, then returns an adapter whose operations fail.
  auto refused = stalled->adapter_for_remote(1, "https://github.com/o/n.git");
  auto listed = refused->list_pull_requests("o/n", "", 0, 1);
  ASSERT_FALSE(listed.ok());
  EXPECT_EQ(listed.error().code, ErrorCode::kUnavailable);
  EXPECT_EQ(listed.error().message, "the forge accounts are still loading; try again shortly");
  EXPECT_FALSE(refused->get_ci_checks("o/n", "HEAD").ok());
  // Even a look-up with no provider and no remote is refused in this state, although the sample
  // adapter could have answered for its own repository.
  EXPECT_FALSE(stalled->adapter_for_remote(0, std::nullopt)->get_pull_request("demo-repo", "PR-101").ok());

  // Once it has come, look-ups answer from it again.
  stalled->replace_dynamic({});
  // The empty map still counts as a finished refresh. It brought no GitHub account, so the look-up
  // falls through to the sample adapter.
  EXPECT_EQ(stalled->adapter_for_remote(1, "https://github.com/o/n.git")->name(), "sample");
}

TEST(ForgeRegistry, SampleAdapterServesOnlyItsSampleRepository) {
  MockForgeAdapter mock;
  struct Row {
    std::string repo, query;
    int32_t state, forge;
    std::vector<std::string> ids;
  };
  // Forge 0 means no filter, while 2 keeps just PR-102. The query ignores case: "ALICE" finds
  // PR-101 and PR-103. An unknown repository gives an empty list and not an error.
  for (const Row& row : std::vector<Row>{{"demo-repo", "", 0, 0, {"PR-101", "PR-102", "PR-103"}},
                                         {"demo-repo", "", 0, 2, {"PR-102"}},
                                         {"demo-repo", "", 2, 0, {}},
                                         {"demo-repo", "ALICE", 0, 0, {"PR-101", "PR-103"}},
                                         {"demo-repo", "SDK", 0, 0, {"PR-102"}},
                                         {"o/n", "", 0, 0, {}}})
    EXPECT_EQ(test::pull_request_ids(*mock.list_pull_requests(row.repo, row.query, row.state, row.forge)), row.ids)
        << row.query;
  // Unlike the query, the id must match exactly. The call itself succeeds; the star unwraps the
  // result, and what is inside is empty because nothing was found.
  EXPECT_FALSE(*mock.get_pull_request("demo-repo", "pr-101"));
  EXPECT_TRUE(*mock.get_pull_request("demo-repo", "PR-101"));
  EXPECT_EQ(mock.get_ci_checks("demo-repo", "HEAD")->size(), 2u);
  EXPECT_TRUE(mock.get_ci_checks("demo-repo", "origin/main")->empty());
}

// ---- Who gets which token ----

TEST(ForgeCredentials, TokensGoOnlyToTheirProviderAndHost) {
  FakeForge gh, gl, az;
  FakeCredentials creds;
  // Each entry tests one way to misplace a token: a label that names another provider, a password
  // in place of a token, an AI key with "azure" in its service and label, a service with blanks
  // and capitals, a host written as a URL, and a host of another provider.
  creds.entries = {
      {meta("gl-labelled-github", 1, "gitlab", "", "my github token"), "gl-secret"},
      {meta("gh-pw", 2, "github", ""), "password-not-token"},
      {meta("ai", 1, "ai-azure", "", "ai_key_azure"), "ai-secret"},
      {meta("gh-ghe", 1, " GitHub ", "https://GHE.example.test/"), "ghe-secret"},
      {meta("gh", 1, "github", ""), "gh-secret"},
      {meta("gh-other-host", 1, "github", "gitlab.com"), "misplaced"},
  };
  Runtime r;
  r.with_credentials(creds);
  // Just the base addresses are set, without token variables, so any token that reaches a fake
  // server must have come from the credential store.
  EnvVars env(vars({{"GITHUB_API_BASE", gh.base()},
                    {"GITLAB_API_BASE", gl.base("/api/v4/")},
                    {"AZURE_DEVOPS_API_BASE", az.base()}}));
  ForgeRefresher(r.rt).refresh();
  (void)r.rt.registry->adapter_for_remote(1, std::nullopt)->list_pull_requests("o/n", "", 0, 1);
  (void)r.rt.registry->adapter_for_remote(2, std::nullopt)->list_pull_requests("g/p", "", 0, 2);
  // The results of the two lists were thrown away because no replies were set up. What counts is
  // the header each fake recorded.
  ASSERT_EQ(gh.requests().size(), 1u);
  EXPECT_EQ(gh.requests()[0].header("Authorization"), "Bearer gh-secret");
  ASSERT_EQ(gl.requests().size(), 1u);
  EXPECT_EQ(gl.requests()[0].header("PRIVATE-TOKEN"), "gl-secret");
  // No Azure token exists: the AI key must not become one.
  EXPECT_EQ(r.rt.registry->adapter_for_remote(4, std::nullopt)->name(), "sample");
  auto ghe = r.rt.registry->adapter_for_remote(1, "https://ghe.example.test/o/n.git");
  auto* ghe_rest = dynamic_cast<const RestAdapter*>(ghe.get());
  ASSERT_NE(ghe_rest, nullptr);
  // GITHUB_API_BASE points at the fake server, yet the token filed under a host gets an address
  // derived from that host. The override applies to the default account, so the two don't mix.
  EXPECT_EQ(ghe_rest->api_base().origin + ghe_rest->api_base().path, "https://ghe.example.test/api/v3/");
  // The GitHub token filed under gitlab.com is scoped to that host for GitHub only.
  EXPECT_EQ(r.rt.registry->adapter_for_remote(2, "https://gitlab.com/g/p")->name(), "GitHub");
  // The GitHub entry for gitlab.com hasn't displaced GitLab's own default, which still serves
  // look-ups without a remote.
  EXPECT_EQ(r.rt.registry->adapter_for_remote(2, std::nullopt)->name(), "GitLab");
}

TEST(ForgeCredentials, HostSelectionPrefersTheChosenAccountThenTheNewest) {
  Runtime r;
  // Names "old" as the chosen account for h.test, although "new" carries a later update time (9
  // against 1).
  r.write("forge-account-preferences.json",
          R"({"accounts":[{"provider_id":"github","host":"h.test","credential_id":"old"}]})");
  // The h.test pair tests the preference and also the spelling, since "H.test/" must match
  // "h.test". The k.test pair ties at 5, and the later entry wins, giving "d". The entry with a
  // blank host is left out, because it belongs to no host.
  std::vector<RevealedCredential> list{{meta("old", 1, "github", "H.test/", "", "", 1), "a"},
                                       {meta("new", 1, "github", "h.test", "", "", 9), "b"},
                                       {meta("x1", 1, "github", "k.test", "", "", 5), "c"},
                                       {meta("x2", 1, "github", "k.test", "", "", 5), "d"},
                                       {meta("blank", 1, "github", "  "), "e"}};
  auto picked = select_credentials_by_host(list);
  std::map<std::string, std::string> by_host;
  for (const auto& e : picked) by_host[e.host] = e.credential.secret;
  EXPECT_EQ(by_host, (std::map<std::string, std::string>{{"h.test", "a"}, {"k.test", "d"}}));
  // The result is built from the bare host in lower case, so the port isn't carried over.
  // github.com on the next line gives no value, as the public service isn't reached through a
  // derived address.
  EXPECT_EQ(derive_github_api_base_for_host("https://GHE.test:8443/"), "https://ghe.test/api/v3/");
  EXPECT_FALSE(derive_github_api_base_for_host("github.com"));
  // The path before /scm/ is kept: /ctx/scm/p/r.git becomes /ctx/rest/api/latest/. Without such a
  // prefix, as in the next case, the API path starts at the root.
  EXPECT_EQ(derive_bitbucket_api_base_for_remote("bb.test", "https://bb.test/ctx/scm/p/r.git"),
            "https://bb.test/ctx/rest/api/latest/");
  EXPECT_EQ(derive_bitbucket_api_base_for_remote("bb.test", "https://bb.test/scm/p/r.git"),
            "https://bb.test/rest/api/latest/");
  // An address can be derived for a visualstudio.com host, but for an arbitrary one such as
  // tfs.corp.test there is no value.
  EXPECT_EQ(derive_azure_api_base_for_host("org.visualstudio.com"), "https://org.visualstudio.com/");
  EXPECT_FALSE(derive_azure_api_base_for_host("tfs.corp.test"));
}

TEST(ForgeRefresh, VariablesFailuresAndAnUnreachableCredentialService) {
  Runtime r;  // no credential service at all
  {
    EnvVars env(kNoForgeVars);
    // With no variables and no credential client the refresh still completes, and just the sample
    // adapter remains.
    ForgeRefresher(r.rt).refresh();
    EXPECT_EQ(r.rt.registry->size(), 1u);
  }
  {
    // A token that is set but empty still registers GitHub. The other providers lack a needed
    // part: GitLab has a base but no token, Bitbucket a user name but no password, Azure a user
    // name but no token. They stay with the sample adapter.
    EnvVars env(vars({{"GITHUB_TOKEN", ""},
                      {"GITLAB_API_BASE", "no scheme"},
                      {"BITBUCKET_USERNAME", "me"},
                      {"AZURE_DEVOPS_USERNAME", "x"}}));
    ForgeRefresher(r.rt).refresh();
    EXPECT_EQ(r.rt.registry->adapter_for_remote(1, std::nullopt)->name(), "GitHub");
    EXPECT_EQ(r.rt.registry->adapter_for_remote(2, std::nullopt)->name(), "sample");
    EXPECT_EQ(r.rt.registry->adapter_for_remote(3, std::nullopt)->name(), "sample");
    EXPECT_EQ(r.rt.registry->adapter_for_remote(4, std::nullopt)->name(), "sample");
  }
}

TEST(ForgeRefresh, ListsDuringRefreshesAlwaysReachTheConfiguredForge) {
  FakeForge gh;
  gh.json("/repos/o/n/pulls", "[]");
  Runtime r;
  EnvVars env(vars({{"GITHUB_TOKEN", "t"}, {"GITHUB_API_BASE", gh.base()}}));
  ForgeRefresher refresher(r.rt);
  // The first refresh runs before the thread starts, so the GitHub adapter is there from the first
  // look-up on.
  refresher.refresh();
  std::thread refreshing([&] {
    for (int i = 0; i < 50; ++i) refresher.refresh();
  });
  int lists = 0;
  // Each refresh must swap its entries in one step. If it cleared the old ones before adding the
  // new, a look-up in between would get the sample adapter and show its data as if it were real.
  for (; lists < 50; ++lists) {
    auto adapter = r.rt.registry->adapter_for_remote(1, std::nullopt);
    ASSERT_EQ(adapter->name(), "GitHub") << "a look-up fell through to the sample data";
    ASSERT_TRUE(adapter->list_pull_requests("o/n", "", 0, 1).ok());
  }
  refreshing.join();
  // One request for each of the 50 lists, so the 51 refreshes sent nothing to the forge
  // themselves.
  EXPECT_EQ(gh.requests().size(), 50u);
}

// ---- Resolution with bound accounts ----

TEST(ForgeResolution, BoundAccountsAndTheirRefusals) {
  FakeCredentials creds;
  creds.entries = {{meta("tok", 1, "github", "github.com", "", "me"), "bound-secret"},
                   {meta("pw", 2, "github", "github.com"), "password"},
                   {meta("blank", 1, "github", "github.com"), "   "}};
  Runtime r;
  r.with_credentials(creds);
  // Three remotes of one repository, each pointing to a different kind of host, so that a binding
  // can be tried on each in turn.
  r.rt.remotes->sync("r1",
                     {remote("origin", "https://github.com/o/n.git"), remote("srv", "https://bb.corp.test/scm/p/r.git"),
                      remote("az", "https://tfs.corp.test/c/p/_git/r")});
  // Rewrites the whole file with a single binding, so each call cancels the one before. The values
  // are pasted into the JSON as they are, so they must not contain quotes or backslashes.
  auto bind = [&](const std::string& remote_name, const std::string& provider, const std::string& host,
                  const std::string& cred) {
    r.write("repo-remote-account-bindings.json", R"({"bindings":[{"repo_id":"r1","remote_name":")" + remote_name +
                                                     R"(","provider_id":")" + provider + R"(","host":")" + host +
                                                     R"(","credential_id":")" + cred + R"("}]})");
  };
  // No refresh has run, so this is the registry's fallback. It is kept to show later, by identity,
  // that a binding was passed over.
  auto registry_default = r.rt.registry->adapter_for_remote(1, std::nullopt);

  bind("origin", " GitHub ", "github.com", "tok");
  // With no remote named, origin is chosen; forge 0 is resolved to 1, and the path is cut from the
  // URL as "o/n". The blanks and capitals in the bound provider don't matter.
  ResolvedForgeRequest res = resolve_repo_forge_request(r.rt, "r1", std::nullopt, 0);
  EXPECT_EQ(res.repo_path, "o/n");
  EXPECT_EQ(res.forge, 1);
  EXPECT_EQ(res.remote_name, "origin");
  ASSERT_EQ(res.adapter->name(), "GitHub");
  auto* rest = dynamic_cast<const RestAdapter*>(res.adapter.get());
  ASSERT_NE(rest, nullptr);
  EXPECT_EQ(rest->api_base().origin, "https://api.github.com");

  // A password, a secret of blanks and an id that doesn't exist: none can act as a token, so
  // resolution goes on with the registry's adapter instead of failing. The remote name of two
  // blanks counts as none given.
  for (const char* cred : {"pw", "blank", "missing"}) {
    bind("origin", "github", "github.com", cred);
    EXPECT_EQ(resolve_repo_forge_request(r.rt, "r1", "  ", 0).adapter, registry_default) << cred;
  }
  bind("srv", "bitbucket", "bb.corp.test", "tok");
  // Resolution succeeds here too, and the refusal comes when the adapter is used. Falling back
  // silently would answer for a real repository with sample data.
  auto srv = resolve_repo_forge_request(r.rt, "r1", "srv", 3);
  auto refused = srv.adapter->list_pull_requests(srv.repo_path, "", 0, 3);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().code, ErrorCode::kFailedPrecondition);
  EXPECT_EQ(refused.error().message, "Bitbucket Server is not supported");
  bind("az", "azure", "tfs.corp.test", "tok");
  // In contrast to the Bitbucket case, this binding yields no adapter of its own, so the registry
  // answers with its fallback.
  EXPECT_EQ(resolve_repo_forge_request(r.rt, "r1", "az", 4).adapter->name(), "sample");

  // For an id without known remotes, the id itself becomes the path and the given forge is kept.
  // That is how "demo-repo" reaches the sample adapter in the service tests below.
  auto unknown = resolve_repo_forge_request(r.rt, "never-synced", std::nullopt, 2);
  EXPECT_EQ(unknown.repo_path, "never-synced");
  EXPECT_EQ(unknown.forge, 2);
  EXPECT_FALSE(unknown.remote_name);
}

// ---- Merge gate ----

TEST(MergeGate, SignOffFlagFromTheMessage) {
  struct Row {
    std::string title, body;
    bool flag;
  };
  // The trailer may stand in the title or the body, in any case and after leading blanks, with
  // Windows line ends too. "Signed-off by A" fails because it lacks the second hyphen and the
  // colon.
  for (const Row& row : std::vector<Row>{{"Title", "", false},
                                         {"Signed-off-by: A <a@x>", "", true},
                                         {"t", "text\r\n   SIGNED-OFF-BY: A <a@x>  ", true},
                                         {"t", "Signed-off by A", false},
                                         {"", "body", false}}) {
    EXPECT_EQ(has_signoff(merge_message(row.title, row.body)), row.flag) << row.title << "|" << row.body;
  }
  // Both parts are trimmed and joined by a blank line. When the title is empty, the blank line
  // stays, so the body doesn't move up into the subject.
  EXPECT_EQ(merge_message("  T ", "\n B \n"), "T\n\nB");
  EXPECT_EQ(merge_message("", "B"), "\n\nB");
}

TEST(MergeGate, FakePolicyAnswersBecomeRefusals) {
  FakePolicy policy;
  LocalServer server({&policy});
  auto client = std::make_shared<PolicyServiceClient>(server.channel());
  v1::MergeRequest req;
  req.set_commit_title("Merge");
  req.set_commit_body("Signed-off-by: A <a@x>");
  policy.answer.set_allow(true);
  EXPECT_TRUE(enforce_merge_policy(client.get(), req, "r1").ok());
  ASSERT_EQ(policy.seen.size(), 1u);
  // The request carries no such flag of its own; the gate works it out from the title and the body
  // set above.
  EXPECT_TRUE(policy.seen[0].has_signoff());
  EXPECT_EQ(policy.seen[0].repo_id().value(), "r1");
  EXPECT_EQ(policy.seen[0].branch(), "");

  policy.answer.set_allow(false);
  // Violations are joined with "; ", and a hint follows its message in brackets. The second
  // violation has no hint, so it must appear without empty brackets.
  auto* v = policy.answer.add_violations();
  v->set_message("Signed-off-by is required by the DCO.");
  v->set_hint("Add a Signed-off-by line at the end of the commit message.");
  policy.answer.add_violations()->set_message("second");
  grpc::Status st = enforce_merge_policy(client.get(), req, "r1");
  EXPECT_EQ(st.error_code(), grpc::StatusCode::FAILED_PRECONDITION);
  EXPECT_EQ(
      st.error_message(),
      "Signed-off-by is required by the DCO. (Add a Signed-off-by line at the end of the commit message.); second");
  EXPECT_EQ(status_reason(st), ErrorReason::kPolicyBlocked);
  // A refusal without any violation still needs a readable message, so a general one is used, and
  // the reason remains that of a policy block.
  policy.answer.clear_violations();
  st = enforce_merge_policy(client.get(), req, "r1");
  EXPECT_EQ(st.error_message(), "Merge rejected by repository policies");
  EXPECT_EQ(status_reason(st), ErrorReason::kPolicyBlocked);
  // A policy service that cannot answer refuses too, but it is no policy's verdict.
  policy.status = grpc::Status(grpc::StatusCode::NOT_FOUND, "unknown repo \"r1\"");
  st = enforce_merge_policy(client.get(), req, "r1");
  EXPECT_EQ(st.error_code(), grpc::StatusCode::FAILED_PRECONDITION);
  // The original code and message are folded into the text, with the inner quotes escaped, while
  // the status itself becomes FAILED_PRECONDITION. The missing reason lets a client tell this from
  // a real verdict.
  EXPECT_EQ(st.error_message(), R"(status: NotFound, message: "unknown repo \"r1\"", details: [], metadata: {})");
  EXPECT_EQ(status_reason(st), ErrorReason::kNone);

  // The fake is still set to fail, so an OK result together with an unchanged count shows that the
  // gate skipped the call altogether.
  req.set_allow_unsafe(true);
  size_t before = policy.seen.size();
  EXPECT_TRUE(enforce_merge_policy(client.get(), req, "r1").ok());
  EXPECT_EQ(policy.seen.size(), before);
}

TEST(MergeGate, PolicyServiceNotListeningFailsClosed) {
  auto client =
      std::make_shared<PolicyServiceClient>(grpc::CreateChannel("127.0.0.1:1", grpc::InsecureChannelCredentials()));
  v1::MergeRequest req;
  grpc::Status st = enforce_merge_policy(client.get(), req, "r1");
  EXPECT_EQ(st.error_code(), grpc::StatusCode::FAILED_PRECONDITION);
  // Searching backwards from position 0 tests for a prefix. The rest of the message is left open,
  // since the connection error's wording varies.
  EXPECT_EQ(st.error_message().rfind("status: Unknown, message: \"Service was not ready: ", 0), 0u)
      << st.error_message();
}

// ---- The services through a gRPC client ----

struct Services {
  // The two services are declared before the server because it registers pointers to them. In
  // reverse, the server is shut down before they are destroyed, so no call can reach a dead
  // service.
  explicit Services(Runtime& r, std::shared_ptr<PolicyServiceClient> policy = nullptr)
      : prs(r.rt, std::move(policy)), ci(r.rt), server({&prs, &ci}) {
    channel = server.channel();
    pr_stub = v1::PullRequestService::NewStub(channel);
    ci_stub = v1::CiService::NewStub(channel);
  }
  PullRequestProxy prs;
  CiProxy ci;
  LocalServer server;
  std::shared_ptr<grpc::Channel> channel;
  std::unique_ptr<v1::PullRequestService::Stub> pr_stub;
  std::unique_ptr<v1::CiService::Stub> ci_stub;
};

TEST(PullRequestService, ListMergesRemotesDeduplicatesAndPages) {
  FakeForge gh, gl;
  // The update times are spread over both forges: 1 at second 1, 9 at second 2 and 2 at second 3.
  // A correct merge must therefore interleave them and can't just append one list to the other.
  std::string p1 =
      R"({"number":1,"title":"a","state":"open","updated_at":"2024-01-01T00:00:01Z","user":{"login":"u"},"head":{"sha":"h"},"base":{"sha":"b"}})";
  std::string p2 =
      R"({"number":2,"title":"b","state":"open","updated_at":"2024-01-01T00:00:03Z","user":{"login":"u"},"head":{"sha":"h"},"base":{"sha":"b"}})";
  gh.json("/repos/o/n/pulls", "[" + p1 + "," + p2 + "]");
  gl.json(
      "/api/v4/projects/g/p/merge_requests",
      R"([{"iid":9,"title":"c","state":"opened","updated_at":"2024-01-01T00:00:02Z","author":{"username":"v"},"source_branch":"s","target_branch":"t"}])");
  Runtime r;
  r.rt.registry->register_default(1, *github::GithubAdapter::create("t", gh.base(), ForgeContext{}));
  r.rt.registry->register_default(2, *gitlab_for_test(gl));
  // "mirror" is the same repository as "origin" under another URL form, so without deduplication
  // pull requests 1 and 2 would be listed twice.
  r.rt.remotes->sync("r1", {remote("origin", "https://github.com/o/n.git"), remote("mirror", "git@github.com:o/n.git"),
                            remote("up", "https://gitlab.com/g/p.git")});
  Services s(r);
  grpc::ClientContext ctx;
  v1::ListRequest req;
  req.mutable_repo_id()->set_value("r1");
  v1::ListResponse reply;
  ASSERT_TRUE(s.pr_stub->List(&ctx, req, &reply).ok());
  std::vector<std::string> got;
  for (const auto& it : reply.items()) got.push_back(it.id().value() + "@" + it.id().remote());
  // Newest first across both forges, and the duplicates are credited to origin, the first remote
  // that names the repository.
  EXPECT_EQ(got, (std::vector<std::string>{"2@origin", "9@up", "1@origin"}));
  EXPECT_FALSE(reply.page().has_more());

  struct Page {
    std::string cursor;
    uint32_t size;
    size_t items;
    bool more;
    std::string next;
  };
  // The cursor is an offset into the three items. "+2" reads as 2 and leaves one; "junk" reads as
  // 0. The largest 64-bit offset plus the largest size must not wrap round to the start, so it
  // gives nothing. One digit pattern too large for 64 bits counts as 0, and size 0 selects a
  // default that holds all three.
  for (const Page& p : std::vector<Page>{{"", 2, 2, true, "2"},
                                         {"+2", 2, 1, false, ""},
                                         {"junk", 1, 1, true, "1"},
                                         {"18446744073709551615", 4294967295u, 0, false, ""},
                                         {"99999999999999999999", 0, 3, false, ""}}) {
    // A ClientContext serves a single call, so each round needs a new one. The request can be
    // reused because both page fields are overwritten.
    grpc::ClientContext c;
    req.mutable_page()->set_cursor(p.cursor);
    req.mutable_page()->set_size(p.size);
    v1::ListResponse page;
    ASSERT_TRUE(s.pr_stub->List(&c, req, &page).ok());
    EXPECT_EQ(static_cast<size_t>(page.items_size()), p.items) << p.cursor;
    EXPECT_EQ(page.page().has_more(), p.more) << p.cursor;
    EXPECT_EQ(page.page().next_cursor(), p.next) << p.cursor;
  }
}

TEST(PullRequestService, ErrorsNotFoundAndNoFalseSuccess) {
  FakeForge gh;
  FakePolicy policy;
  policy.answer.set_allow(true);
  LocalServer policy_server({&policy});
  Runtime r;
  r.rt.registry->register_default(1, *github::GithubAdapter::create("t", gh.base(), ForgeContext{}));
  r.rt.remotes->sync("r1", {remote("origin", "https://github.com/o/n.git")});
  Services s(r, std::make_shared<PolicyServiceClient>(policy_server.channel()));
  // The hint is a number that matches none of the forges used here. The replies below still name
  // GitHub, so the remote's URL decides the adapter.
  auto id = [](v1::PullRequestId* pr, const char* value) {
    pr->set_value(value);
    pr->set_forge_hint(v1::Forge(77));
  };
  {
    grpc::ClientContext c;
    v1::ViewRequest req;
    v1::ViewResponse out;
    EXPECT_EQ(s.pr_stub->View(&c, req, &out).error_message(), "repo_id is required");
  }
  {
    grpc::ClientContext c;
    v1::ViewRequest req;
    req.mutable_repo_id()->set_value("r1");
    v1::ViewResponse out;
    EXPECT_EQ(s.pr_stub->View(&c, req, &out).error_message(), "pr_id is required");
  }
  {
    grpc::ClientContext c;
    v1::ViewRequest req;
    req.mutable_repo_id()->set_value("r1");
    id(req.mutable_pr_id(), "5");
    v1::ViewResponse out;
    grpc::Status st = s.pr_stub->View(&c, req, &out);
    // No reply was set for pull request 5, so the forge call fails. The client gets a short
    // general message and not the forge's own answer.
    EXPECT_EQ(st.error_code(), grpc::StatusCode::INTERNAL);
    EXPECT_EQ(st.error_message(), "GitHub pull request error");
  }
  {
    grpc::ClientContext c;
    v1::ViewRequest req;
    req.mutable_repo_id()->set_value("demo-repo");
    id(req.mutable_pr_id(), "PR-999");
    v1::ViewResponse out;
    // The sample adapter succeeds with an empty result, and the service has to turn that into
    // NOT_FOUND instead of returning a blank pull request.
    EXPECT_EQ(s.pr_stub->View(&c, req, &out).error_code(), grpc::StatusCode::NOT_FOUND);
  }
  // Compared again at the end: the unsupported operations must be refused before anything is sent
  // to the forge.
  size_t before = gh.requests().size();
  auto unimplemented = [](grpc::Status st, const std::string& text) {
    EXPECT_EQ(st.error_code(), grpc::StatusCode::UNIMPLEMENTED) << text;
    EXPECT_EQ(st.error_message(), text);
  };
  {
    grpc::ClientContext c;
    v1::MergeRequest req;
    req.mutable_repo_id()->set_value("r1");
    id(req.mutable_pr_id(), "5");
    v1::MergeResponse out;
    unimplemented(s.pr_stub->Merge(&c, req, &out), "merge is not supported by the GitHub adapter");
    EXPECT_EQ(policy.seen.size(), 1u) << "the gate still runs first";
  }
  {
    grpc::ClientContext c;
    v1::CommentRequest req;
    req.mutable_repo_id()->set_value("r1");
    id(req.mutable_pr_id(), "5");
    v1::CommentResponse out;
    unimplemented(s.pr_stub->Comment(&c, req, &out), "comment is not supported by the GitHub adapter");
  }
  {
    grpc::ClientContext c;
    v1::CreateRequest req;
    req.mutable_repo_id()->set_value("r1");
    v1::CreateResponse out;
    unimplemented(s.pr_stub->Create(&c, req, &out), "create is not supported by the GitHub adapter");
  }
  {
    grpc::ClientContext c;
    // With no repository in the request, the call ends at the sample adapter, which the message
    // names.
    v1::ApplySuggestionRequest req;
    v1::ApplySuggestionResponse out;
    unimplemented(s.pr_stub->ApplySuggestion(&c, req, &out), "apply_suggestion is not supported by the sample adapter");
  }
  EXPECT_EQ(gh.requests().size(), before);
}

TEST(CiService, StatusStreamAndReRun) {
  FakeForge gh;
  // Stands for a forge that rejects the token, so that the stream below meets a failure on its
  // first look.
  gh.json("/repos/o/n/commits/HEAD/check-runs", R"({"message":"Bad credentials"})", 401);
  Runtime r;
  r.rt.registry->register_default(1, *github::GithubAdapter::create("t", gh.base(), ForgeContext{}));
  r.rt.remotes->sync("r1", {remote("origin", "https://github.com/o/n.git")});
  Services s(r);
  {
    grpc::ClientContext c;
    v1::GetStatusRequest req;
    req.mutable_repo_id()->set_value("demo-repo");
    v1::GetStatusResponse out;
    ASSERT_TRUE(s.ci_stub->GetStatus(&c, req, &out).ok());
    EXPECT_EQ(out.checks_size(), 2);
    EXPECT_GT(out.updated_unix(), 0u);
  }
  {
    grpc::ClientContext c;
    v1::StreamStatusRequest req;
    req.mutable_repo_id()->set_value("demo-repo");
    auto reader = s.ci_stub->StreamStatus(&c, req);
    v1::StreamStatusResponse item;
    // Read() returns false at the end of the stream whether it ended well or not, so Finish() is
    // needed to tell. The stream sends one snapshot and then closes.
    int n = 0;
    while (reader->Read(&item)) ++n;
    EXPECT_TRUE(reader->Finish().ok());
    EXPECT_EQ(n, 1);
  }
  {
    grpc::ClientContext c;
    v1::StreamStatusRequest req;
    req.mutable_repo_id()->set_value("r1");
    auto reader = s.ci_stub->StreamStatus(&c, req);
    v1::StreamStatusResponse item;
    // The failure sends no item at all, so a client can't mistake it for an empty list of checks;
    // the error arrives through Finish().
    EXPECT_FALSE(reader->Read(&item));
    grpc::Status st = reader->Finish();
    EXPECT_EQ(st.error_code(), grpc::StatusCode::INTERNAL);
    EXPECT_EQ(st.error_message(), "GitHub check runs error");
    // The request named no ref, and HEAD was used in its place.
    EXPECT_EQ(gh.requests().back().target, "/repos/o/n/commits/HEAD/check-runs");
  }
  {
    grpc::ClientContext c;
    v1::ReRunRequest req;
    req.mutable_repo_id()->set_value("r1");
    v1::ReRunResponse out;
    grpc::Status st = s.ci_stub->ReRun(&c, req, &out);
    EXPECT_EQ(st.error_code(), grpc::StatusCode::UNIMPLEMENTED);
    EXPECT_EQ(st.error_message(), "rerun_check is not supported by the GitHub adapter");
  }
  {
    grpc::ClientContext c;
    v1::GetStatusRequest req;
    v1::GetStatusResponse out;
    EXPECT_EQ(s.ci_stub->GetStatus(&c, req, &out).error_code(), grpc::StatusCode::INVALID_ARGUMENT);
  }
}

}  // namespace
}  // namespace ostrel::gateway::forge
