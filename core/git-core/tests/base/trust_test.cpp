// Trust settings as git-core reads them, remote hosts, and pins probed against a real TLS server
// (openssl s_server with a throw-away certificate) before network commands.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "context/context.h"
#include "base/git_runner.h"
#include "base/trust.h"
#include "ostrel/common/atomic_file.h"
#include "tests/support/committed_repo_test.h"
#include "tests/support/fixture.h"
#include "ostrel/common/testing/ports.h"
#include "ostrel/common/testing/tls_peer.h"

namespace fs = std::filesystem;
using namespace ostrel::git_core;
using namespace ostrel::git_core::testing;
using ostrel::formats::PinnedCertSetting;
using ostrel::formats::TrustSettings;

namespace {

const std::string kDigestA(64, 'A');

TEST(TrustSettingsFile, AbsentFlagsInheritAndAnyRepeatedKeyRejects) {
  TempDir tmp;
  // No file: the service's own proxy and CA store stay in use.
  TrustSettings missing = load_trust_settings(tmp.path);
  EXPECT_TRUE(missing.use_system_ca);
  EXPECT_TRUE(missing.use_system_proxy);
  EXPECT_FALSE(missing.disable_cert_validation);

  auto file = trust_store_path(tmp.path);
  EXPECT_EQ(file, tmp.path / "security" / "trust.json");
  EXPECT_TRUE(ostrel::write_file_atomic(file, R"({"use_system_ca": false, "proxy_url": " http://p:1 "})").ok());
  TrustSettings written = load_trust_settings(tmp.path);
  EXPECT_FALSE(written.use_system_ca);
  EXPECT_TRUE(written.use_system_proxy);
  EXPECT_EQ(written.proxy_url, "http://p:1");

  // A key the settings do not know, given twice, still makes the file unusable.
  EXPECT_TRUE(ostrel::write_file_atomic(file, R"({"use_system_proxy": false, "unknown": 1, "unknown": 2})").ok());
  EXPECT_TRUE(load_trust_settings(tmp.path).use_system_proxy);
}

TEST(TrustHosts, RemoteHosts) {
  struct Case {
    const char* url;
    std::optional<std::string> host;
  };
  const Case cases[] = {
      {"https://User:pw@Git.Example.com:8443/org/r.git", "git.example.com"},
      {"ssh://git@host.test:22/r", "host.test"},
      {"git@GitHub.com:org/r.git", "github.com"},
      {"/srv/git/r.git", std::nullopt},
      {"file:///srv/git/r.git", std::nullopt},
      {"../r.git", std::nullopt},
      {"user@:path", std::nullopt},
      {"https://[::1]:9/r", "[::1]"},
  };
  for (const auto& c : cases) EXPECT_EQ(remote_url_host(c.url), c.host) << c.url;
}

struct Pins : CommittedRepoTest {
  void pin(const std::string& host, int port, const std::string& digest) {
    EXPECT_TRUE(ostrel::write_file_atomic(tmp.path / "run" / "security" / "trust.json",
                                          R"({"pinned_certs":[{"host":")" + host + R"(","port":)" +
                                              std::to_string(port) + R"(,"sha256":")" + digest + R"("}]})")
                    .ok());
  }
  void remote(int port) {
    git(repo, {"remote", "add", "origin", "https://127.0.0.1:" + std::to_string(port) + "/r.git"});
  }
};

TEST_F(Pins, MatchingPinLetsGitRun) {
  ::ostrel::testing::TlsPeer server;
  PinnedCertSetting p{"127.0.0.1", static_cast<uint16_t>(server.port()), server.hex()};
  EXPECT_TRUE(probe_pin("127.0.0.1", p).ok()) << probe_pin("127.0.0.1", p).error().message;
  remote(server.port());
  pin("127.0.0.1", server.port(), server.fingerprint());  // colon-separated, as openssl prints it
  auto r = run_git_command(ctx, repo, {"ls-remote", "origin"});
  // git itself went on to talk to the server (which is no git host): its error, not ours.
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.error().message.find("TLS"), std::string::npos) << r.error().message;
  EXPECT_NE(r.error().message.find("127.0.0.1"), std::string::npos) << r.error().message;
}

TEST_F(Pins, MismatchStopsNetworkCommandsOnly) {
  ::ostrel::testing::TlsPeer server;
  remote(server.port());
  pin("127.0.0.1", server.port(), kDigestA);
  std::string expected = "TLS pin mismatch for 127.0.0.1:" + std::to_string(server.port()) + ". Expected " + kDigestA +
                         " but got " + server.hex() + ".";
  for (const char* cmd : {"fetch", "ls-remote", "push", "pull"}) {
    auto r = run_git_command(ctx, repo, {cmd, "origin"});
    EXPECT_EQ(r.error().message, expected) << cmd;
  }
  // Local commands never probe.
  EXPECT_TRUE(run_git_query(ctx, repo, {"rev-parse", "HEAD"}).ok());
  // A clone has no repository yet: the URL it is given is what gets checked.
  auto clone = run_git_command_in_dir(ctx, tmp.path,
                                      {"clone", "https://127.0.0.1:" + std::to_string(server.port()) + "/r.git", "c"});
  EXPECT_EQ(clone.error().message, expected);
  EXPECT_FALSE(fs::exists(tmp.path / "c"));
  // Validation switched off: no probe at all.
  EXPECT_TRUE(
      ostrel::write_file_atomic(tmp.path / "run" / "security" / "trust.json",
                                R"({"disable_cert_validation":true,"pinned_certs":[{"host":"127.0.0.1","port":)" +
                                    std::to_string(server.port()) + R"(,"sha256":")" + kDigestA + R"("}]})")
          .ok());
  EXPECT_EQ(run_git_command(ctx, repo, {"ls-remote", "origin"}).error().message.find("TLS pin"), std::string::npos);
}

// git fetches from a remote's first url and pushes to every one: each is probed, as insteadOf
// and pushInsteadOf rewrite it, not only the value libgit2 reports (the last).
TEST_F(Pins, EveryUrlOfARemoteIsProbed) {
  ::ostrel::testing::TlsPeer server;
  const std::string pinned = "https://127.0.0.1:" + std::to_string(server.port()) + "/";
  const std::string unpinned = "https://127.0.0.1:" + std::to_string(::ostrel::testing::free_loopback_port()) + "/r";
  struct Case {
    const char* name;
    std::vector<std::vector<std::string>> config;  // after "git config"
  };
  const std::vector<Case> cases = {
      {"pinned first url",
       {{"--add", "remote.origin.url", pinned + "r.git"}, {"--add", "remote.origin.url", unpinned}}},
      {"pinned first url through insteadOf",
       {{"url." + pinned + ".insteadOf", "pinned:"},
        {"--add", "remote.origin.url", "pinned:r.git"},
        {"--add", "remote.origin.url", unpinned}}},
      {"pinned push target through pushInsteadOf",
       {{"url." + pinned + ".pushInsteadOf", "pinned:"}, {"--add", "remote.origin.url", "pinned:r.git"}}},
  };
  pin("127.0.0.1", server.port(), kDigestA);
  const std::string expected = "TLS pin mismatch for 127.0.0.1:" + std::to_string(server.port()) + ". Expected " +
                               kDigestA + " but got " + server.hex() + ".";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    (void)run({"git", "remote", "remove", "origin"}, repo);
    (void)run({"git", "config", "--remove-section", "url." + pinned}, repo);
    for (const auto& kv : c.config) {
      std::vector<std::string> args{"config"};
      args.insert(args.end(), kv.begin(), kv.end());
      git(repo, args);
    }
    EXPECT_EQ(run_git_command(ctx, repo, {"ls-remote", "origin"}).error().message, expected);
  }
}

// A pin names a port: one for host:A says nothing about the remote at host:B, whose server it
// never checked; probing A there would pass the remote off as pinned.
TEST_F(Pins, APinForAnotherPortOfTheHostIsNotTheRemotesPin) {
  ::ostrel::testing::TlsPeer server;
  pin("127.0.0.1", server.port(), kDigestA);  // would refuse, if it were probed
  remote(::ostrel::testing::free_loopback_port());
  auto r = run_git_command(ctx, repo, {"ls-remote", "origin"});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message.find("TLS pin"), std::string::npos) << r.error().message;
  struct Case {
    const char* url;
    std::uint16_t port;
  };
  for (const Case& c : {Case{"https://h.example/r", 443}, Case{"https://u:p@h.example:8443/r", 8443},
                        Case{"https://[::1]:9/r", 9}, Case{"git@h.example:org/r.git", 443}, Case{"ssh://h:22/r", 22}})
    EXPECT_EQ(ostrel::formats::pin_port_of_url(c.url), c.port) << c.url;
}

TEST_F(Pins, RefusedConnectionAndFailedHandshake) {
  int closed_port = ::ostrel::testing::free_loopback_port();
  remote(closed_port);
  pin("127.0.0.1", closed_port, kDigestA);
  EXPECT_EQ(run_git_command(ctx, repo, {"fetch", "origin"}).error().message,
            "TLS_PIN.CONNECT_FAILED: 127.0.0.1:" + std::to_string(closed_port) + " -> Connection refused");

  ::ostrel::testing::PlainServer plain;
  git(repo, {"remote", "set-url", "origin", "https://127.0.0.1:" + std::to_string(plain.port()) + "/r.git"});
  pin("127.0.0.1", plain.port(), kDigestA);
  std::string err = run_git_command(ctx, repo, {"fetch", "origin"}).error().message;
  std::string prefix = "TLS_PIN.HANDSHAKE_FAILED: 127.0.0.1:" + std::to_string(plain.port()) + " -> ";
  EXPECT_EQ(err.substr(0, prefix.size()), prefix) << err;
  EXPECT_GT(err.size(), prefix.size());
}

TEST_F(Pins, PinsForOtherHostsOrLocalRemotesProbeNothing) {
  git(repo, {"remote", "add", "local", (tmp.path / "elsewhere").string()});
  pin("127.0.0.1", ::ostrel::testing::free_loopback_port(), kDigestA);
  // The only remote is a local path: nothing to probe, git's own error shows.
  auto r = run_git_command(ctx, repo, {"fetch", "local"});
  EXPECT_EQ(r.error().message.find("TLS"), std::string::npos) << r.error().message;
  // A folder that is no repository cannot be checked.
  fs::create_directories(tmp.path / "plain");
  EXPECT_EQ(run_git_command(ctx, tmp.path / "plain", {"fetch", "origin"}).error().message,
            "opening repository for TLS pinning: " + (tmp.path / "plain").string());
}

}  // namespace
