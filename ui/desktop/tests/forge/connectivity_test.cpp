// Forge account tests, remote account tests and git transport tests through the harness: an
// HTTPS fake forge behind a CONNECT proxy (reached under the forges' own names, a throw-away CA
// as the bundle), the real credential service and Secret Service, and git http-backend behind
// Basic authentication. What each peer recorded shows where a token went, and where it did not.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "commands/forge/remote_checks.h"
#include "commands/forge/check_client.h"
#include "forge/forge_peers.h"
#include "ostrel/common/testing/git_http_server.h"
#include "ostrel/common/text.h"
#include "support/session.h"

namespace ostrel::desktop::test {
namespace {

namespace fs = std::filesystem;
using commands::Json;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// ---- the routines on their own ----------------------------------------------------------------

TEST(ForgeExcerpt, BodiesBecomeOneBoundedLine) {
  using commands::forge::trim_response_excerpt;
  EXPECT_EQ(trim_response_excerpt(" \n\t\u3000"), std::nullopt);
  EXPECT_EQ(trim_response_excerpt("{\n  \"message\":\n   \"Bad credentials\"\n}\n"),
            "{ \"message\": \"Bad credentials\" }");
  std::string exact(160, 'x');
  EXPECT_EQ(trim_response_excerpt(exact), exact);
  // 159 letters, a space, more: the cut keeps 160 characters, the space included.
  EXPECT_EQ(trim_response_excerpt(std::string(159, 'a') + "  b"), std::string(159, 'a') + " ...");
  // Characters, not bytes: 161 two-byte letters keep 160 of them.
  std::string wide;
  for (int i = 0; i < 161; ++i) wide += "\u00e9";
  EXPECT_EQ(*trim_response_excerpt(wide), wide.substr(0, 320) + "...");
}

TEST(ForgeRepoRequests, EndpointsAndRefusalsPerForge) {
  using commands::forge::build_repo_remote_account_test_request;
  struct Case {
    const char* provider;
    const char* binding_host;
    const char* url;
    std::optional<std::string> user;
    std::string expected;  // endpoint, or the error text
  };
  const Case cases[] = {
      {"gitlab", "", "https://gitlab.com/grp/sub/proj.git", std::nullopt,
       "https://gitlab.com/api/v4/projects/grp%2Fsub%2Fproj"},
      // The gateway's own requests name this project the same way.
      {"gitlab", "", "https://gitlab.com/grp/sub-team/web.app_1.git", std::nullopt,
       "https://gitlab.com/api/v4/projects/grp%2Fsub%2Dteam%2Fweb%2Eapp%5F1"},
      {" GitHub ", "", "git@github.com:o/r.git", std::nullopt, "https://api.github.com/repos/o/r"},
      {"github", "ghe.example", "https://ghe.example/o/r", std::nullopt, "https://ghe.example/api/v3/repos/o/r"},
      {"gitea", "", "https://github.com/o/r.git", std::nullopt,
       "The linked Gitea account does not match the selected remote URL."},
      {"bitbucket", "bb.example", "https://bb.example/ctx/scm/PRJ/repo.git", "  ",
       "https://bb.example/ctx/rest/api/latest/projects/PRJ/repos/repo"},
      {"bitbucket", "", "git@bitbucket.org:team/repo.git", "me",
       "https://api.bitbucket.org/2.0/repositories/team/repo"},
      {"azure", "", "https://dev.azure.com/org/proj/_git/repo", std::nullopt,
       "https://dev.azure.com/org/proj/_apis/git/repositories/repo?api-version=7.1"},
      {"sourcehut", "", "", std::nullopt, "Unsupported forge provider"},
  };
  for (const auto& c : cases) {
    auto r = build_repo_remote_account_test_request(c.provider, c.binding_host, c.url, c.user);
    EXPECT_EQ(r ? r->endpoint : r.error().message, c.expected) << c.provider << " " << c.url;
  }
  // The user name decides how Bitbucket and Azure DevOps carry the token.
  auto bearer = build_repo_remote_account_test_request("bitbucket", "", "https://bitbucket.org/t/r", std::nullopt);
  ASSERT_TRUE(bearer);
  EXPECT_EQ(bearer->auth.kind, commands::forge::RemoteTestAuthKind::Bearer);
  auto azure = build_repo_remote_account_test_request("azure", "", "https://dev.azure.com/o/p/_git/r", " ");
  ASSERT_TRUE(azure);
  EXPECT_EQ(azure->auth.kind, commands::forge::RemoteTestAuthKind::Basic);
  EXPECT_EQ(azure->auth.username, "");
  EXPECT_EQ(commands::forge::azure_repo_test_endpoint("dev.azure.com", "org/repo").error().message,
            "Unable to derive the Azure DevOps organization, project, and repository from the remote URL.");
}

TEST(ForgeHelperCommand, QuotesThePathForTheShell) {
  std::string cmd = commands::forge::credential_helper_command("/opt/it's $HOME/ostrel-git-core");
  EXPECT_EQ(cmd, "!'/opt/it'\\''s $HOME/ostrel-git-core' credential-helper");
  // The shell reads it back as the one literal path.
  ostrel::ProcessRun run;
  run.argv = {"sh", "-c", "printf %s " + cmd.substr(1, cmd.rfind(' ') - 1)};
  auto r = ostrel::run_process(run);
  EXPECT_EQ(r.out, "/opt/it's $HOME/ostrel-git-core");
}

// ---- through the harness ----------------------------------------------------------------------

const std::vector<std::string> kForgeNames = {"forge.test",        "api.github.com", "gitlab.com",
                                              "api.bitbucket.org", "gitea.example",  "other.test"};

class ForgeConnectivity : public SessionSuite {
 protected:
  static void SetUpTestSuite() {
    session = std::make_unique<Session>([](BundleStack& stack) {
      // The git service's program is found beside the gateway: a folder name with a quote and
      // "$" shows that git's shell reads the helper's path literally.
      fs::path odd = stack.dir / "b'$x";
      fs::create_directories(odd);
      for (const auto& entry : fs::directory_iterator(stack.bundle))
        fs::create_symlink(fs::read_symlink(entry.path()), odd / entry.path().filename());
      stack.env["OSTREL_GATEWAY_BIN"] = (odd / "ostrel-gateway").string();
    });
    ca = new ThrowAwayCa(session->stack().dir / "tls", kForgeNames);
    forge = new FakeForge(ca->cert, ca->key);
    proxy = new ConnectProxy(forge->port());
  }
  static void TearDownTestSuite() {
    delete proxy;
    delete forge;
    delete ca;
    session.reset();
  }
  void SetUp() override {
    forge->take();
    proxy->take_targets();
  }

  // Trust settings through the application's own command: the CA bundle alone, the proxy.
  static void trust(Json pins = Json::array(), bool validate = true, bool via_proxy = true) {
    Json config = {{"ca_bundle_path", ca->ca_cert.string()},
                   {"use_system_ca", false},
                   {"proxy_url", via_proxy ? Json("127.0.0.1:" + std::to_string(proxy->port())) : Json(nullptr)},
                   {"use_system_proxy", false},
                   {"disable_cert_validation", !validate},
                   {"pinned_certs", pins}};
    Reply r = session->call("rpc_security_set_trust", Json{{"config", config}});
    ASSERT_TRUE(r.ok()) << *r.error;
  }
  static std::string save_credential(int kind, const std::string& service, const std::string& host,
                                     const std::string& user, const std::string& secret,
                                     const std::string& label = "l") {
    Reply r = session->call("rpc_credentials_save", Json{{"input",
                                                          {{"label", label},
                                                           {"username", user},
                                                           {"kind", kind},
                                                           {"secret", secret},
                                                           {"service", service},
                                                           {"host", host}}}});
    EXPECT_TRUE(r.ok()) << *r.error;
    return r.ok() ? r.result["id"].get<std::string>() : "";
  }
  static void bind(const std::string& repo_id, const std::string& remote, const std::string& provider,
                   const std::string& host, const std::string& credential) {
    Reply r = session->call("rpc_repo_remote_account_binding_set", Json{{"repoId", repo_id},
                                                                        {"remoteName", remote},
                                                                        {"providerId", provider},
                                                                        {"host", host},
                                                                        {"credentialId", credential}});
    ASSERT_TRUE(r.ok()) << *r.error;
  }

  static ThrowAwayCa* ca;
  static FakeForge* forge;
  static ConnectProxy* proxy;
};
ThrowAwayCa* ForgeConnectivity::ca = nullptr;
FakeForge* ForgeConnectivity::forge = nullptr;
ConnectProxy* ForgeConnectivity::proxy = nullptr;

TEST_F(ForgeConnectivity, AccountTestPerForgeSendsItsHeadersToItsEndpoint) {
  trust();
  forge->json("/user", R"({"login":"  ","name":" Octo Cat "})");
  forge->json("/api/v3/user", R"({"login":"ent"})");
  forge->json("/api/v4/user", R"({"username":"lab"})");
  forge->json("/api/v1/user", R"([])");
  forge->json("/2.0/user", R"({"display_name":"Bucket"})");
  struct Case {
    const char* provider;
    const char* host;
    Json username;
    const char* target;  // CONNECT target
    const char* path;
    std::map<std::string, std::string> headers;
    const char* message;
  };
  const Case cases[] = {
      {"GitHub",
       " HTTPS://GitHub.com/ ",
       nullptr,
       "api.github.com:443",
       "/user",
       {{"Authorization", "Bearer tok"},
        {"Accept", "application/vnd.github+json"},
        {"X-GitHub-Api-Version", "2022-11-28"}},
       "Validated GitHub account for github.com as Octo Cat."},
      {"github",
       "forge.test:8443",
       nullptr,
       "forge.test:443",
       "/api/v3/user",
       {{"Authorization", "Bearer tok"}},
       "Validated GitHub account for forge.test as ent."},
      {"gitlab",
       "",
       nullptr,
       "gitlab.com:443",
       "/api/v4/user",
       {{"PRIVATE-TOKEN", "tok"}, {"Authorization", "<none>"}},
       "Validated GitLab account for gitlab.com as lab."},
      {"gitea",
       "gitea.example",
       nullptr,
       "gitea.example:443",
       "/api/v1/user",
       {{"Authorization", "token tok"}},
       "Validated Gitea account for gitea.example."},
      {"bitbucket",
       "",
       " me ",
       "api.bitbucket.org:443",
       "/2.0/user",
       {{"Authorization", "Basic bWU6dG9r"}},
       "Validated Bitbucket account for bitbucket.org as Bucket."},
  };
  for (const auto& c : cases) {
    Reply r = session->call(
        "rpc_forge_accounts_test",
        Json{{"providerId", c.provider}, {"host", c.host}, {"username", c.username}, {"secret", "  tok\n"}});
    ASSERT_TRUE(r.ok()) << c.provider << ": " << *r.error;
    EXPECT_EQ(r.result["message"], c.message);
    EXPECT_EQ(r.result["provider_id"], ascii_lower(c.provider));
    auto seen = forge->take();
    ASSERT_EQ(seen.size(), 1u) << c.provider;
    EXPECT_EQ(seen[0].path, c.path);
    for (const auto& [name, value] : c.headers) EXPECT_EQ(seen[0].header(name), value) << c.provider << " " << name;
    EXPECT_THAT(seen[0].header("User-Agent"), StartsWith("Ostrel-App/0.1 (+"));
    EXPECT_EQ(proxy->take_targets(), std::vector<std::string>{c.target});
  }
  Reply keys = session->call("rpc_forge_accounts_test",
                             Json{{"providerId", "gitea"}, {"host", "gitea.example"}, {"secret", "t"}});
  ASSERT_TRUE(keys.ok());
  std::vector<std::string> order;
  for (auto it = keys.result.begin(); it != keys.result.end(); ++it) order.push_back(it.key());
  EXPECT_EQ(order, (std::vector<std::string>{"provider_id", "host", "account_hint", "message"}));
  EXPECT_TRUE(keys.result["account_hint"].is_null());
}

TEST_F(ForgeConnectivity, RefusalsComeBeforeAnyTraffic) {
  trust();
  struct Case {
    Json args;
    std::string expected;
  };
  const Case cases[] = {
      {Json{{"providerId", "github"}, {"host", ""}, {"secret", " \t"}},
       "A non-empty token is required before testing the forge account."},
      {Json{{"providerId", "azure"}, {"host", ""}, {"secret", "t"}},
       "Azure DevOps account tests are not available from the host-level account panel yet. Save the PAT and "
       "validate it against an organization-scoped repository remote."},
      {Json{{"providerId", "bitbucket"}, {"host", "forge.test"}, {"secret", "t"}},
       "Bitbucket connection tests currently support bitbucket.org only. Save the credential and validate "
       "self-hosted Bitbucket against a real repository remote."},
      {Json{{"providerId", "bitbucket"}, {"host", ""}, {"username", "  "}, {"secret", "t"}},
       "Bitbucket connection tests require both username and app password."},
      {Json{{"providerId", "sourcehut"}, {"host", ""}, {"secret", "t"}}, "Unsupported forge provider"},
      {Json{{"providerId", "sourcehut"}, {"host", "forge.test"}, {"secret", "t"}}, "Unsupported forge provider"},
      {Json{{"providerId", "github"}, {"host", "x"}},
       "invalid args `secret` for command `rpc_forge_accounts_test`: "
       "command rpc_forge_accounts_test missing required key secret"},
  };
  for (const auto& c : cases) {
    Reply r = session->call("rpc_forge_accounts_test", c.args);
    ASSERT_FALSE(r.ok()) << c.args.dump();
    EXPECT_EQ(r.message, c.expected);
  }
  EXPECT_TRUE(proxy->take_targets().empty());
  EXPECT_TRUE(forge->take().empty());
}

TEST_F(ForgeConnectivity, RejectionsCarryAnExcerptAndBrokenBodiesAreNamed) {
  trust();
  std::string body =
      "{\n  \"message\": \"Bad credentials\",\n  \"documentation_url\": \"" + std::string(200, 'd') + "\"\n}";
  forge->json("/api/v3/user", body, 401);
  Reply r =
      session->call("rpc_forge_accounts_test", Json{{"providerId", "github"}, {"host", "forge.test"}, {"secret", "t"}});
  ASSERT_FALSE(r.ok());
  EXPECT_THAT(r.message, StartsWith("GitHub rejected the token for forge.test with 401 Unauthorized. { \"message\": "
                                    "\"Bad credentials\", \"documentation_url\": \"ddd"));
  EXPECT_THAT(r.message, ::testing::EndsWith("d..."));
  forge->json("/api/v4/user", "not json");
  Reply bad =
      session->call("rpc_forge_accounts_test", Json{{"providerId", "gitlab"}, {"host", "forge.test"}, {"secret", "t"}});
  ASSERT_FALSE(bad.ok());
  EXPECT_THAT(bad.message, StartsWith("Unable to decode GitLab response: "));
  // A server whose certificate the bundle does not vouch for is not reached: the system roots
  // are off, and the test CA signs no other name.
  Reply unknown = session->call("rpc_forge_accounts_test",
                                Json{{"providerId", "gitlab"}, {"host", "unlisted.test"}, {"secret", "t"}});
  ASSERT_FALSE(unknown.ok());
  EXPECT_THAT(unknown.message, StartsWith("Failed to reach GitLab: "));
}

TEST_F(ForgeConnectivity, APinMismatchSendsNoTokenEvenWithValidationOff) {
  std::string wrong(64, 'A');
  struct Case {
    Json pins;
    bool validate;
    bool reaches;
  };
  const Case cases[] = {
      {Json::array({{{"host", "forge.test"}, {"port", 443}, {"sha256", wrong}}}), true, false},
      {Json::array({{{"host", "*.test"}, {"port", 0}, {"sha256", wrong}}}), false, false},
      {Json::array({{{"host", "FORGE.test"}, {"port", 443}, {"sha256", ca->digest}}}), true, true},
      // A pin on another port does not cover the request.
      {Json::array({{{"host", "forge.test"}, {"port", 8443}, {"sha256", wrong}}}), true, true},
  };
  forge->json("/api/v1/user", R"({"login":"tea"})");
  for (const auto& c : cases) {
    trust(c.pins, c.validate);
    Reply r = session->call("rpc_forge_accounts_test",
                            Json{{"providerId", "gitea"}, {"host", "forge.test"}, {"secret", "t"}});
    auto seen = forge->take();
    if (c.reaches) {
      ASSERT_TRUE(r.ok()) << c.pins.dump() << ": " << *r.error;
      EXPECT_EQ(seen.size(), 1u);
    } else {
      ASSERT_FALSE(r.ok()) << c.pins.dump();
      EXPECT_THAT(r.message, StartsWith("Failed to reach Gitea: TLS pin mismatch for forge.test:443."));
      EXPECT_TRUE(seen.empty()) << "a request reached the forge past a pin mismatch";
    }
  }
}

TEST_F(ForgeConnectivity, RemoteAccountTestUsesTheBoundTokenOnlyForItsHost) {
  trust();
  fs::path repo = session->make_repo("acct", {{"a", "1"}});
  session->git(repo, {"remote", "add", "origin", "https://forge.test/team/app.git"});
  session->git(repo, {"remote", "add", "mirror", "https://forge.test/team/mirror.git"});
  session->git(repo, {"remote", "add", "hub", "https://github.com/o/r.git"});
  session->git(repo, {"remote", "add", "gone", "https://forge.test/team/gone.git"});
  std::string id = session->open(repo);
  std::string token = save_credential(1, "gitea", "forge.test", " dev ", "s3cret-tok");
  std::string anywhere = save_credential(1, "gitea", "", "", "public-tok");
  std::string doomed = save_credential(1, "gitea", "forge.test", "", "old-tok");
  bind(id, "origin", "gitea", "forge.test", token);
  bind(id, "mirror", "gitea", "forge.test", anywhere);
  bind(id, "hub", "gitea", "forge.test", token);
  bind(id, "gone", "gitea", "forge.test", doomed);
  ASSERT_TRUE(session->call("rpc_credentials_delete", Json{{"id", doomed}}).ok());
  forge->json("/api/v1/repos/team/app", "{}");

  Reply ok =
      session->call("rpc_repo_remote_account_test", Json{{"repoId", " " + id + " "}, {"remoteName", " origin "}});
  ASSERT_TRUE(ok.ok()) << *ok.error;
  EXPECT_EQ(ok.result.dump(), Json({{"provider_id", "gitea"},
                                    {"host", "forge.test"},
                                    {"account_hint", "dev"},
                                    {"message", "Validated Gitea account for forge.test against team/app."}})
                                  .dump());
  auto seen = forge->take();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].header("Authorization"), "token s3cret-tok");

  struct Case {
    Json args;
    std::string expected;
  };
  const Case cases[] = {
      // A credential without a host is for the provider's public host, not this one.
      {Json{{"repoId", id}, {"remoteName", "mirror"}}, "The selected credential belongs to a different forge host"},
      {Json{{"repoId", id}, {"remoteName", "hub"}}, "The linked Gitea account does not match the selected remote URL."},
      {Json{{"repoId", id}, {"remoteName", "upstream"}}, "No linked account is configured for remote upstream."},
      {Json{{"repoId", "  "}, {"remoteName", "origin"}},
       "A repository must be open before validating a linked remote account."},
      {Json{{"repoId", id}, {"remoteName", " "}}, "A remote name is required."},
  };
  for (const auto& c : cases) {
    Reply r = session->call("rpc_repo_remote_account_test", c.args);
    ASSERT_FALSE(r.ok()) << c.args.dump();
    EXPECT_EQ(r.message, c.expected);
  }
  Reply gone = session->call("rpc_repo_remote_account_test", Json{{"repoId", id}, {"remoteName", "gone"}});
  ASSERT_FALSE(gone.ok());
  EXPECT_THAT(gone.described(), StartsWith("status: "));
  // A remote the table has not read yet.
  bind(id, "later", "gitea", "forge.test", token);
  Reply later = session->call("rpc_repo_remote_account_test", Json{{"repoId", id}, {"remoteName", "later"}});
  ASSERT_FALSE(later.ok());
  EXPECT_EQ(later.message, "The remote URL for later is not available yet. Refresh the repository and try again.");
  EXPECT_TRUE(forge->take().empty());

  forge->json("/api/v1/repos/team/app", R"({"message":"token is not valid"})", 403);
  Reply refused = session->call("rpc_repo_remote_account_test", Json{{"repoId", id}, {"remoteName", "origin"}});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.message,
            "Gitea rejected the linked account for team/app on forge.test with 403 Forbidden. "
            "{\"message\":\"token is not valid\"}");
  EXPECT_THAT(*refused.error, ::testing::Not(HasSubstr("s3cret")));
}

TEST_F(ForgeConnectivity, TransportTestGoesThroughOurHelperOnly) {
  trust(Json::array(), true, false);
  fs::path root = session->fresh_dir("served");
  session->git(root, {"init", "-q", "--bare", "proj.git"});
  fs::path repo = session->make_repo("transport", {{"a", "1"}});
  session->git(repo, {"push", "-q", (root / "proj.git").string(), "HEAD:refs/heads/main"});
  ostrel::testing::GitHttpServer server(root, "dev", "right-pass");
  session->git(repo, {"remote", "add", "origin", server.url("proj.git")});
  session->git(repo, {"remote", "add", "over-ssh", "ssh://git@forge.test/team/app.git"});
  // The user's own helper holds a wrong password for the same server; it must not be asked.
  fs::path store = session->stack().dir / "git-credentials";
  std::ofstream(store) << "http://dev:wrong-pass@127.0.0.1:" << server.port() << "\n";
  session->git(repo, {"config", "--global", "credential.helper", "store --file=" + store.string()});
  std::string id = session->open(repo);
  // The helper answers plain http only for a credential saved for that protocol and port.
  std::string good = save_credential(1, "gitea", "http://127.0.0.1:" + std::to_string(server.port()), "dev",
                                     "right-pass", "Dev account");
  std::string any_host = save_credential(1, "gitea", "", "dev", "right-pass");
  // A binding names the host with its port, as the remote's URL does.
  const std::string served_host = "127.0.0.1:" + std::to_string(server.port());
  bind(id, "origin", "gitea", served_host, good);
  bind(id, "over-ssh", "gitea", "forge.test", any_host);
  fs::path marker = session->stack().dir / "marker";
  bind(id, "--upload-pack=touch " + marker.string(), "gitea", served_host, good);

  Reply ok = session->call("rpc_repo_remote_transport_test",
                           Json{{"repoId", id}, {"repoPath", " " + repo.string() + " "}, {"remoteName", "origin"}});
  ASSERT_TRUE(ok.ok()) << *ok.error;
  EXPECT_EQ(ok.result.dump(), Json({{"provider_id", "gitea"},
                                    {"host", "127.0.0.1"},
                                    {"account_hint", "Dev account"},
                                    {"message",
                                     "Git transport to origin succeeded using the current remote URL and "
                                     "credential helper."}})
                                  .dump());
  EXPECT_GT(server.accepted(), 0);

  struct Case {
    std::string remote;
    std::string expected;
  };
  const Case cases[] = {
      {"--upload-pack=touch " + marker.string(), "Remote name must not begin with \"-\""},
      {"over-ssh",
       "Remote over-ssh does not use HTTP(S), so its linked account is not used by Git transport and "
       "was not tested."},
      {"nowhere", "No linked account is configured for remote nowhere."},
  };
  for (const auto& c : cases) {
    Reply r = session->call("rpc_repo_remote_transport_test",
                            Json{{"repoId", id}, {"repoPath", repo.string()}, {"remoteName", c.remote}});
    ASSERT_FALSE(r.ok()) << c.remote;
    EXPECT_EQ(r.message, c.expected);
  }
  EXPECT_FALSE(fs::exists(marker));

  // With the stored secret wrong, git's own failure comes back, and the user's helper's
  // password was never offered in its place.
  Reply rotated =
      session->call("rpc_credentials_save", Json{{"input",
                                                  {{"id", good},
                                                   {"label", "Dev account"},
                                                   {"username", "dev"},
                                                   {"kind", 1},
                                                   {"secret", "stale-pass"},
                                                   {"service", "gitea"},
                                                   {"host", "http://127.0.0.1:" + std::to_string(server.port())}}}});
  ASSERT_TRUE(rotated.ok()) << *rotated.error;
  int accepted = server.accepted();
  Reply failed = session->call("rpc_repo_remote_transport_test",
                               Json{{"repoId", id}, {"repoPath", repo.string()}, {"remoteName", "origin"}});
  ASSERT_FALSE(failed.ok());
  EXPECT_THAT(*failed.error, HasSubstr("Authentication failed"));
  EXPECT_EQ(server.accepted(), accepted);
  session->git(repo, {"config", "--global", "--unset", "credential.helper"});
}

}  // namespace
}  // namespace ostrel::desktop::test
