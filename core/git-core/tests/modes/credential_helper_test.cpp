// The credential-helper mode: request parsing, the choice of credential (exact host, protocol,
// bound account), and git itself asking the built program through its credential protocol.
#include "modes/credential_helper.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <map>
#include <mutex>

#include "remote/credential_choice.h"
#include "ostrel/common/rpc/channels.h"
#include "ostrel/common/rpc/servers.h"
#include "tests/support/fake_credential_service.h"
#include "tests/support/fixture.h"
#include "ostrel/common/atomic_file.h"
#include "ostrel/common/rpc/token.h"
#include "ostrel/common/testing/backend_server.h"
#include "ostrel/common/testing/other_user.h"
#include "ostrel/common/testing/ports.h"

namespace ostrel::git_core::modes {
namespace {

namespace v1 = gitclient::v1;
using testing::FakeCredentialService;
using testing::TempDir;

// One token for every server and client of this process (read once per process).
const auto kHelperTokenSet = test_area::set_folder_variables({{"OSTREL_SERVICE_TOKEN", "helper-test-token-9c2"}});

// An empty label falls back to the id, so cred("gh", "github.com") is labelled "gh". The kind is a
// plain int so that a test can also pass numbers with no enumerator, such as 9 or -1; kind 1 is
// the one these tests expect to be handed out.
v1::CredentialMetadata cred(const std::string& id, const std::string& host, int kind = 1,
                            const std::string& username = "", const std::string& label = "") {
  v1::CredentialMetadata c;
  c.set_id(id);
  c.set_host(host);
  c.set_kind(static_cast<v1::CredentialKind>(kind));
  c.set_username(username);
  c.set_label(label.empty() ? id : label);
  return c;
}

TEST(CredentialRequest, ParsesGitsLines) {
  // One input holds the awkward forms together: a CRLF ending, spaces around "=", blank lines, a
  // line without "=" and a repeated key. Keys and values keep their spaces, so "host = spaced" is
  // stored under "host " and does not collide with "host". Blank lines do not end the parse, since
  // the last line still counts, and it replaces the earlier value of "host".
  auto map = parse_input("protocol=https\r\nhost = spaced\nhost=a.example=x\n\n   \nno-equals\nhost=GitHub.com:443\n");
  EXPECT_EQ(map.at("protocol"), "https");
  EXPECT_EQ(map.at("host "), " spaced");
  EXPECT_EQ(map.at("host"), "GitHub.com:443");
  EXPECT_EQ(map.count("no-equals"), 0u);
  // The host is lowercased and the default port of the protocol is dropped: "GitHub.com:443" under
  // https becomes "github.com".
  EXPECT_EQ(query_host(map), "github.com");

  // A "wwwhost" entry outranks "host". When it is present but blank the result is no host at all,
  // with no fallback to "host", as the next line shows.
  EXPECT_EQ(query_host({{"wwwhost", "Www.Example.org"}, {"host", "other.org"}}), "www.example.org");
  EXPECT_EQ(query_host({{"wwwhost", "  "}, {"host", "other.org"}}), std::nullopt);
  EXPECT_EQ(query_host({{"protocol", "https"}}), std::nullopt);
}

TEST(CredentialChoice, AnswersOnlyTheExactHostAndProtocol) {
  // The entries differ in how the host is stored: bare, with an http scheme, with a port, and
  // empty with the host only mentioned in the label. The last one must not answer for github.com,
  // because a label is free text and not a statement of where the secret belongs.
  const std::vector<v1::CredentialMetadata> listed = {
      cred("gh", "github.com", 1, "alice"),
      cred("plain", "http://10.1.2.3", 1, "bob"),
      cred("ported", "https://git.example:8443", 1, "dave"),
      cred("label-only", "", 1, "carol", "my github.com token"),
  };
  struct Case {
    const char* name;
    const char* host;
    const char* protocol;
    const char* expected;  // id, or nullptr for no answer
  };
  const Case cases[] = {
      {"exact host", "github.com", "https", "gh"},
      {"default port and case", "GitHub.com:443", "https", "gh"},
      // Another port of the same host may be another server: its own credential or none.
      {"host with another port", "GitHub.com:8443", "https", nullptr},
      {"credential for a port", "git.example:8443", "https", "ported"},
      {"same host, default port", "git.example", "https", nullptr},
      {"suffix-sharing host", "evilgithub.com", "https", nullptr},
      {"host that contains it", "github.com.evil.com", "https", nullptr},
      {"sub-domain", "api.github.com", "https", nullptr},
      {"plain http to an https credential", "github.com", "http", nullptr},
      {"http credential over http", "10.1.2.3", "http", "plain"},
      {"http credential, its default port", "10.1.2.3:80", "http", "plain"},
      {"http credential, another port", "10.1.2.3:8080", "http", nullptr},
      {"http credential over https", "10.1.2.3", "https", nullptr},
      {"no protocol", "github.com", "", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto chosen = select_credential(listed, query_host({{"host", c.host}, {"protocol", c.protocol}}), std::nullopt,
                                    std::nullopt, c.protocol);
    EXPECT_EQ(chosen ? chosen->id() : std::string("<none>"), c.expected ? c.expected : "<none>");
  }
}

TEST(CredentialChoice, KindsPreferenceAndScores) {
  const std::string host = "git.example.com";
  // Kinds 0 and 2, and numbers outside the enumeration, are never handed to git.
  for (int kind : {0, 2, 9, -1})
    EXPECT_EQ(select_credential({cred("k", host, kind)}, host, std::nullopt, std::nullopt, "https"), nullptr) << kind;

  // The order and the differences matter: "first" and "second" tie, "named" scores higher through
  // its user name, and "elsewhere" has another host so that a binding to it can be shown to have
  // no effect.
  const std::vector<v1::CredentialMetadata> listed = {
      cred("first", host),
      cred("second", host),
      cred("named", host, 1, "Dana"),
      cred("elsewhere", "other.example.com"),
  };
  // Runs the selection with the list, host and protocol held fixed, so a changed result can only
  // come from the user name or the preferred id.
  auto pick = [&](std::optional<std::string> user, std::optional<std::string> preferred) {
    auto c = select_credential(listed, host, user, preferred, "https");
    return c ? c->id() : std::string("<none>");
  };
  EXPECT_EQ(pick(std::nullopt, std::nullopt), "named") << "a user name adds points";
  EXPECT_EQ(pick(std::nullopt, "second"), "second") << "the bound account wins over a better score";
  // The request says "dana" and the credential "Dana": user names are compared without regard to
  // case.
  EXPECT_EQ(pick("dana", "second"), "named") << "a named user overrides the binding";
  EXPECT_EQ(pick(" ", "second"), "second") << "a blank user name names nobody";
  EXPECT_EQ(pick(std::nullopt, "elsewhere"), "named") << "a binding never sends a credential to another host";
  // The id is read within the same expression that builds the temporary list. Keeping the result
  // in a variable for a later statement could leave it pointing into a list that is gone.
  EXPECT_EQ(select_credential({cred("a", host), cred("b", host)}, host, std::nullopt, std::nullopt, "https")->id(), "a")
      << "equal scores: the one listed first";
}

// These names stand in when a credential has no user name of its own. The "loop" credential in
// HandsGitOnlyTheRightCredential is stored without one and reaches git as "username=git".
TEST(CredentialChoice, DefaultUserNamesAndRemotePaths) {
  EXPECT_EQ(default_username("bitbucket.org"), "x-token-auth");
  EXPECT_EQ(default_username("dev.azure.com"), "azure");
  EXPECT_EQ(default_username("github.com"), "git");
  EXPECT_EQ(default_username(std::nullopt), "git");

  // The rows pin the order of the steps. Outer spaces, quotes and slashes go first, or the ".git"
  // in "/owner/repo.git/" would not be at the end; then ".git" is removed, repeatedly if need be.
  // Slashes are not trimmed again afterwards, so "owner/repo/.git" keeps its trailing slash.
  const std::pair<const char*, const char*> paths[] = {
      {" \"/owner/repo.git/\" ", "owner/repo"},
      {"owner/repo.git.git", "owner/repo"},
      {"owner/repo/.git", "owner/repo/"},
      {"/.git/", ""},
  };
  for (auto [in, out] : paths) EXPECT_EQ(remote::normalize_remote_path(in), out) << in;
}

// ---- the preferred id from the account files and the current repository ----

class PreferredId : public ::testing::Test {
 protected:
  // Environment variables and the working directory belong to the whole process. The two
  // active-repository variables are cleared because values inherited from the shell would choose a
  // binding before the test has set anything, and the working directory is saved because some
  // tests step into a repository.
  void SetUp() override {
    run = tmp.path / "run";
    std::filesystem::create_directories(run / "integrations");
    setenv("OSTREL_RUN_DIR", run.c_str(), 1);
    unsetenv("OSTREL_ACTIVE_REPO_ID");
    unsetenv("OSTREL_ACTIVE_REMOTE_NAME");
    old_cwd = std::filesystem::current_path();
  }
  void TearDown() override {
    // Goes back first, since a test may have left the process inside a repository under tmp, and
    // later tests would otherwise start from there.
    std::filesystem::current_path(old_cwd);
    unsetenv("OSTREL_RUN_DIR");
    unsetenv("OSTREL_ACTIVE_REPO_ID");
    unsetenv("OSTREL_ACTIVE_REMOTE_NAME");
  }
  void bindings(const std::string& json) {
    testing::write(run / "integrations/repo-remote-account-bindings.json", json);
  }
  void preferences(const std::string& json) {
    testing::write(run / "integrations/forge-account-preferences.json", json);
  }
  // Registers a repository by hand: a file named after the id, under "repos", holds the
  // repository's path and a newline. The repository has to exist before canonical() is called,
  // which fails on a missing path. Resolving symlinks keeps the recorded path comparable with the
  // working directory, which the system reports resolved. The folder name is fixed, so a test can
  // have one such repository.
  std::filesystem::path registered_repo(const std::string& id) {
    auto repo = tmp.path / "repo";
    testing::init_repo(repo);
    testing::write(run / "repos" / (id + ".path"), std::filesystem::canonical(repo).string() + "\n");
    return repo;
  }
  TempDir tmp;
  std::filesystem::path run, old_cwd;
};

TEST_F(PreferredId, ActiveRemoteBindingComesFirst) {
  // The first two records both mean repo r1 and remote origin once their spaces are trimmed, so
  // they compete and the later one wins. The r2 record matches too, but its credential id is
  // blank.
  bindings(R"({"bindings":[
    {"repo_id":"r1","remote_name":"origin","provider_id":"github","host":"github.com","credential_id":" old "},
    {"repo_id":" r1","remote_name":"origin ","provider_id":"github","host":"github.com","credential_id":" bound "},
    {"repo_id":"r2","remote_name":"origin","provider_id":"github","host":"","credential_id":"  "}]})");
  // The host is stored as a URL with capitals and a trailing slash, and must still equal the plain
  // "github.com" of the request.
  preferences(R"({"accounts":[{"provider_id":"github","host":"https://GitHub.com/","credential_id":"pref"}]})");
  // Neither r1 nor r2 is registered under "repos", so these lookups rest on the two variables and
  // the bindings file, not on a repository on disk.
  setenv("OSTREL_ACTIVE_REPO_ID", "r1", 1);
  setenv("OSTREL_ACTIVE_REMOTE_NAME", "origin", 1);
  EXPECT_EQ(remote::preferred_credential_id_for_query({{"host", "github.com"}}), "bound") << "last record, trimmed";
  EXPECT_EQ(remote::preferred_credential_id_for_query({}), "bound") << "no host: the binding still applies";
  EXPECT_EQ(remote::preferred_credential_id_for_query({{"host", "gitlab.com"}}), std::nullopt)
      << "binding of another host";
  setenv("OSTREL_ACTIVE_REPO_ID", "r2", 1);
  EXPECT_EQ(remote::preferred_credential_id_for_query({{"host", "github.com"}}), "pref")
      << "blank binding falls through";
}

// A file that cannot be read is passed over as the next source answers, and what is wrong with it
// is kept (once, though two sources read it) for the person to see.
TEST_F(PreferredId, AnUnreadableFileIsPassedOverAndNamed) {
  // The repository is registered, entered and also named by the variables, so the broken bindings
  // file is reached by two routes: the active remote and the current repository. That is what
  // makes the count of one problem below meaningful.
  auto repo = registered_repo("repo-1");
  std::filesystem::current_path(repo);
  bindings(R"({"bindings":[)");
  preferences(R"({"accounts":[{"provider_id":"github","host":"github.com","credential_id":"pref"}]})");
  setenv("OSTREL_ACTIVE_REPO_ID", "repo-1", 1);
  setenv("OSTREL_ACTIVE_REMOTE_NAME", "origin", 1);
  std::vector<std::string> problems;
  EXPECT_EQ(remote::preferred_credential_id_for_query({{"host", "github.com"}}, &problems), "pref");
  ASSERT_EQ(problems.size(), 1u);
  // Only the start of the message is compared, as the rest is the detail of what was wrong with
  // the JSON.
  EXPECT_TRUE(problems[0].starts_with("invalid repo remote account bindings: ")) << problems[0];

  bindings(R"({"bindings":[]})");
  // This is valid JSON of the wrong shape, an object where a list belongs. It is reported like a
  // syntax error, and with no bindings either there is no source left to answer.
  preferences(R"({"accounts":{}})");
  // Emptied so that the count below speaks of the second lookup alone.
  problems.clear();
  EXPECT_EQ(remote::preferred_credential_id_for_query({{"host", "github.com"}}, &problems), std::nullopt);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_TRUE(problems[0].starts_with("invalid forge account preferences: ")) << problems[0];
}

TEST_F(PreferredId, CurrentRepositoryRemoteMatchingTheRequest) {
  auto repo = registered_repo("repo-1");
  // One remote is an https URL and the other has the scp-like ssh form, so both must be reduced to
  // host and path before they can be compared with a request.
  testing::git(repo, {"remote", "add", "origin", "https://github.com/me/app.git"});
  testing::git(repo, {"remote", "add", "upstream", "git@github.com:team/app.git"});
  bindings(R"({"bindings":[
    {"repo_id":"repo-1","remote_name":"origin","provider_id":"github","host":"github.com","credential_id":" cred-origin "},
    {"repo_id":"repo-1","remote_name":"upstream","provider_id":"github","host":"github.com","credential_id":"cred-up"}]})");
  std::filesystem::create_directories(repo / "sub");
  // Starting in a subfolder shows that the lookup finds the repository from below its root.
  std::filesystem::current_path(repo / "sub");
  // The path "Team/App.git" selects upstream, whose URL ends in "team/app.git": the suffix and the
  // letter case do not count.
  EXPECT_EQ(remote::preferred_credential_id_for_query({{"host", "github.com"}, {"path", "Team/App.git"}}), "cred-up");
  EXPECT_EQ(remote::preferred_credential_id_for_query({{"host", "github.com"}, {"path", "me/app"}}), " cred-origin ")
      << "as stored, not trimmed";
  // Two remotes on the host and no path: no remote is chosen, and two bindings of that host give none.
  EXPECT_EQ(remote::preferred_credential_id_for_query({{"host", "github.com"}}), std::nullopt);
  EXPECT_EQ(remote::preferred_credential_id_for_query({{"host", "gitlab.com"}}), std::nullopt);
}

// ---- git asking the built program ----

// A loopback port nobody listens on: free a moment ago, and nothing here opens it.
int closed_port() { return ::ostrel::testing::free_loopback_port(); }

// Each test gets its own folder, fake service and port. The service runs inside the test process
// while the helper is a separate program reached through git, so a test can change `service`
// between two runs and the next run sees the change.
class GitCredentialFill : public ::testing::Test {
 protected:
  void SetUp() override {
    // A std::string must not be built from a null pointer, so an unset variable becomes an empty
    // string, which then skips the test.
    bin = std::getenv("OSTREL_GIT_CORE_BIN") ? std::getenv("OSTREL_GIT_CORE_BIN") : "";
    if (bin.empty()) GTEST_SKIP() << "OSTREL_GIT_CORE_BIN not set";
    std::filesystem::create_directories(tmp.path / "run" / "integrations");
    // git passes no service token on: the helper reads it from the run directory, where our
    // programs leave the token in use.
    std::filesystem::create_directories(tmp.path / "run" / "security");
    // The value comes from the same service_token() that this process uses, because the helper and
    // the server have to hold the same token. Mode 0600 leaves the file readable by its owner
    // only.
    EXPECT_TRUE(write_file_atomic(tmp.path / "run" / "security" / "service_token", service_token().value(), 0600).ok());
    // Port 0 lets the system pick a free port; the one it picked is written to `port`, from which
    // fill() builds the address.
    server = ostrel::testing::serve_backend("127.0.0.1:0", {&service}, &port);
  }
  void TearDown() override {
    // TearDown also runs after a skipped SetUp, when no server was started.
    if (server) server->Shutdown();
  }
  // `git credential fill` with our helper as the only source, as the git service configures it.
  testing::CmdResult fill(const std::string& request, const std::string& cred_addr = {}) {
    // The environment shuts out the machine's own set-up: HOME and GIT_CONFIG_NOSYSTEM hide the
    // user's and the system's git configuration with their helpers, and the prompt settings make
    // git fail instead of waiting for input when the helper gives nothing. The "!" makes git run
    // the value as a shell command, with quotes for a path that has spaces. useHttpPath makes git
    // pass on the path, which it drops for http remotes by default.
    return testing::run({"env",
                         "-u",
                         "OSTREL_ACTIVE_REPO_ID",
                         "-u",
                         "OSTREL_ACTIVE_REMOTE_NAME",
                         "HOME=" + tmp.path.string(),
                         "GIT_CONFIG_NOSYSTEM=1",
                         "GIT_TERMINAL_PROMPT=0",
                         "GIT_ASKPASS=",
                         "SSH_ASKPASS=",
                         "GIT_CONFIG_COUNT=2",
                         "GIT_CONFIG_KEY_0=credential.helper",
                         "GIT_CONFIG_VALUE_0=!\"" + bin + "\" credential-helper",
                         "GIT_CONFIG_KEY_1=credential.useHttpPath",
                         "GIT_CONFIG_VALUE_1=true",
                         "OSTREL_RUN_DIR=" + (tmp.path / "run").string(),
                         "OSTREL_CRED_ADDR=" + (cred_addr.empty() ? "127.0.0.1:" + std::to_string(port) : cred_addr),
                         "git",
                         "credential",
                         "fill"},
                        tmp.path, request);
  }
  std::string bin;
  TempDir tmp;
  FakeCredentialService service;
  std::unique_ptr<grpc::Server> server;
  int port = 0;
};

TEST_F(GitCredentialFill, HandsGitOnlyTheRightCredential) {
  service.listed = {cred("gh", "github.com", 1, "alice"), cred("loop", "http://127.0.0.1:8080", 1, "")};
  // Secrets are kept apart from the list and keyed by id: listing gives metadata only, and the
  // secret is asked for once a credential has been chosen.
  service.secrets = {{"gh", "tok-gh"}, {"loop", "tok-loop"}};
  struct Case {
    const char* name;
    const char* request;
    const char* answer;  // expected "username=..\npassword=.." lines, or nullptr when git gets nothing
  };
  const Case cases[] = {
      {"exact host", "protocol=https\nhost=github.com\npath=me/app.git\n", "username=alice\npassword=tok-gh\n"},
      {"wrong host", "protocol=https\nhost=github.com.evil.example\n", nullptr},
      {"port in the host", "protocol=http\nhost=127.0.0.1:8080\n", "username=git\npassword=tok-loop\n"},
      {"another port of the host", "protocol=http\nhost=127.0.0.1:9090\n", nullptr},
      {"the default port of the host", "protocol=http\nhost=127.0.0.1\n", nullptr},
      {"https credential asked over http", "protocol=http\nhost=github.com\n", nullptr},
      {"http credential asked over https", "protocol=https\nhost=127.0.0.1\n", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The added newline makes the blank line that ends a request in git's credential protocol.
    auto r = fill(std::string(c.request) + "\n");
    if (c.answer) {
      EXPECT_EQ(r.status, 0) << r.err;
      // Searched for rather than compared whole, because git also prints the protocol, host and
      // path it was asked about.
      EXPECT_NE(r.out.find(c.answer), std::string::npos) << r.out;
    } else {
      // With prompts off and no answer from the helper git has nowhere left to ask, so it fails.
      // The output is checked as well, since a leaked password line would matter more than the
      // status.
      EXPECT_NE(r.status, 0) << r.out;
      EXPECT_EQ(r.out.find("password="), std::string::npos) << r.out;
    }
  }
}

TEST_F(GitCredentialFill, BoundAccountIsChosenOverAnotherStoredOne) {
  // "home" is listed second and still wins the first run, so list order is not what decides. The
  // change to "work" in the second run can then only come from the preferences file.
  service.listed = {cred("work", "github.com", 1, "alice", "github.com work"), cred("home", "github.com", 1, "bob")};
  service.secrets = {{"work", "tok-work"}, {"home", "tok-home"}};
  auto r = fill("protocol=https\nhost=github.com\n\n");
  EXPECT_NE(r.out.find("username=bob\npassword=tok-home\n"), std::string::npos) << "best score" << r.out << r.err;

  testing::write(tmp.path / "run/integrations/forge-account-preferences.json",
                 R"({"accounts":[{"provider_id":"github","host":"github.com","credential_id":"work"}]})");
  r = fill("protocol=https\nhost=github.com\n\n");
  EXPECT_NE(r.out.find("username=alice\npassword=tok-work\n"), std::string::npos) << r.out << r.err;

  // A broken preferences file leaves the best score to choose, and git's user is told why.
  testing::write(tmp.path / "run/integrations/forge-account-preferences.json", R"({"accounts":)");
  r = fill("protocol=https\nhost=github.com\n\n");
  EXPECT_NE(r.out.find("username=bob\npassword=tok-home\n"), std::string::npos) << r.out << r.err;
  EXPECT_NE(r.err.find("Ostrel credential helper: invalid forge account preferences: "), std::string::npos) << r.err;
}

TEST_F(GitCredentialFill, RefusesSecretsWithLineBreaksAndSurvivesAMissingService) {
  service.listed = {cred("gh", "github.com", 1, "alice")};
  // The protocol is made of key=value lines, so printing this secret as it is would give git two
  // password lines, "tok" and then "injected". The helper has to refuse it whole; cutting it at
  // the break would still hand over a wrong password.
  service.secrets = {{"gh", "tok\npassword=injected"}};
  auto r = fill("protocol=https\nhost=github.com\n\n");
  EXPECT_NE(r.status, 0);
  EXPECT_EQ(r.out.find("injected"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("Error: refusing a credential whose secret contains a line break"), std::string::npos) << r.err;

  // Direct runs of the mode: the report formats and the silent actions.
  auto helper = [&](const std::vector<std::string>& args, const std::string& input, const std::string& addr) {
    // Without git in between, the status and the error text are the program's own and can be
    // compared exactly.
    std::vector<std::string> argv = {"env", "OSTREL_RUN_DIR=" + (tmp.path / "run").string(), "OSTREL_CRED_ADDR=" + addr,
                                     bin, "credential-helper"};
    argv.insert(argv.end(), args.begin(), args.end());
    return testing::run(argv, tmp.path, input);
  };
  std::string live = "127.0.0.1:" + std::to_string(port);
  // Git calls these actions after a login has worked or failed. The helper takes the input, stores
  // nothing visible and stays silent, even with the service reachable.
  for (const char* action : {"store", "erase"}) {
    auto quiet = helper({action}, "protocol=https\nhost=github.com\nusername=a\npassword=b\n\n", live);
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.out + quiet.err, "") << action;
  }
  service.secrets["gh"] = "tok-fine";
  auto got = helper({}, "protocol=https\nhost=github.com\n", "http://" + live);
  EXPECT_EQ(got.out, "username=alice\npassword=tok-fine\n\n") << "no action word means get";

  // An unreachable service and a malformed address both count as "no answer": status 0, nothing on
  // standard output and one line of explanation, so that git can go on to its next source. Input
  // that cannot be read is an error with status 1.
  auto down = helper({"get"}, "protocol=https\nhost=github.com\n", "127.0.0.1:" + std::to_string(closed_port()));
  EXPECT_EQ(down.status, 0);
  EXPECT_EQ(down.out, "");
  EXPECT_EQ(down.err, "Ostrel credential helper: unable to connect to credential service\n");
  auto bad = helper({"get"}, "protocol=https\nhost=github.com\n", "not a uri");
  EXPECT_EQ(bad.status, 0);
  EXPECT_EQ(bad.err, "Ostrel credential helper: invalid credential helper address\n");
  // The byte 0xFF cannot occur in valid UTF-8, so reading fails before any lookup.
  auto unreadable = helper({"get"}, "host=\xFF\n", live);
  EXPECT_EQ(unreadable.status, 1);
  EXPECT_EQ(unreadable.err, "Error: reading credential input\n\nCaused by:\n    stream did not contain valid UTF-8\n");
}

TEST_F(GitCredentialFill, ServiceRefusalsAreReported) {
  service.listed = {cred("gone", "github.com", 1, "alice")};  // listed, but its secret cannot be read
  // Unlike the unreachable service above, the listing works here and the later request for the
  // secret fails. The service's status code and message must come through git's error output.
  auto r = fill("protocol=https\nhost=github.com\n\n");
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("Error: revealing credential\n\nCaused by:\n    NOT_FOUND: credential not found\n"),
            std::string::npos)
      << r.err;
}

// A run directory another user made first (OSTREL_RUN_DIR naming a shared place) holds their
// socket where the credential service's would be. The helper refuses the folder and never
// connects: an answer from that socket would be handed to git as the credential to send.
TEST_F(GitCredentialFill, NeverAsksASocketInARunDirectoryAnotherUserMade) {
  if (!::ostrel::testing::can_act_as_other_user()) GTEST_SKIP() << "acting as another user needs root";
  const std::filesystem::path shared = tmp.path / "shared";  // as /tmp: everybody's, sticky
  std::filesystem::create_directories(shared);
  // Set with chmod because the umask would cut bits from a mode given at creation.
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  // The other user must be able to pass through the test's folder to reach "shared".
  ASSERT_EQ(::chmod(tmp.path.c_str(), 0755), 0);
  const std::filesystem::path run = shared / "run";
  // Made while acting as the other user, so that the folders really belong to them. The subfolders
  // are made as well, so the layout looks complete and ownership is the thing left to object to.
  ASSERT_TRUE(::ostrel::testing::as_other_user([&] {
    return ::mkdir(run.c_str(), 0777) == 0 && ::mkdir((run / "services").c_str(), 0777) == 0 &&
           ::mkdir((run / "security").c_str(), 0777) == 0;
  }));
  ::ostrel::testing::ForeignListener theirs((run / "services" / "cred.sock").string(), 0);
  // If their socket were not listening, a count of zero connections below would prove nothing.
  ASSERT_TRUE(theirs.bound());
  // OSTREL_CRED_ADDR is removed because a given address would be used instead of the socket in the
  // run directory.
  auto r =
      testing::run({"env", "-u", "OSTREL_CRED_ADDR", "OSTREL_RUN_DIR=" + run.string(), bin, "credential-helper", "get"},
                   tmp.path, "protocol=https\nhost=github.com\n\n");
  // Stopped before the count is read, so the number is final.
  theirs.stop();
  EXPECT_EQ(theirs.connections(), 0);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Ostrel credential helper: run directory " + run.string() + " is owned by another user\n");
}

}  // namespace
}  // namespace ostrel::git_core::modes
