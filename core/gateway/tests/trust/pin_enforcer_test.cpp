// Pin enforcement against a real TLS peer (openssl s_server with a throw-away certificate).
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "ostrel/common/atomic_file.h"
#include "ostrel/common/testing/ports.h"
#include "ostrel/common/testing/tls_peer.h"
#include "support/harness.h"
#include "trust/pin_enforcer.h"

namespace ostrel::gateway::test {
namespace {

using namespace trust;

using namespace std::chrono_literals;
using nlohmann::ordered_json;

// A missing file gives an empty list, because the first getline fails. A line that is not JSON
// throws and fails the test. The ordered type keeps the keys as they stand in the file.
std::vector<ordered_json> audit_lines(const std::filesystem::path& file) {
  std::vector<ordered_json> out;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) out.push_back(ordered_json::parse(line));
  return out;
}

// Returns the keys in stored order, so comparing with a list checks the order as well as the
// names.
std::vector<std::string> keys(const ordered_json& obj) {
  std::vector<std::string> k;
  for (auto it = obj.begin(); it != obj.end(); ++it) k.push_back(it.key());
  return k;
}

// Each pin must normalise, since the result is dereferenced unchecked: a host that is not blank
// and a digest of 64 hex digits.
formats::TrustSettings pins(std::vector<formats::PinnedCertSetting> list) {
  formats::TrustSettings s;
  for (auto& p : list) s.pinned_certs.push_back(*formats::normalize_pinned_cert(p));
  return s;
}

// An empty optional means the request may go on, hence EXPECT_FALSE for success. The second call
// runs with the peer stopped, where a new probe could not connect and would be refused.
TEST(TrustPins, MatchingCertificatePassesOnceProbedAndIsRemembered) {
  ::ostrel::testing::TlsPeer peer;
  TempDir dir;
  auto audit = dir.path / "audit" / "trust.jsonl";
  std::string lower_colons = peer.fingerprint();
  // Lower-casing the digest shows that pins() brings it to the form the probe reports. The cast
  // matters because tolower is undefined for negative char values.
  for (char& c : lower_colons) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  TrustEnforcer trust(pins({{"127.0.0.1", static_cast<uint16_t>(peer.port()), lower_colons}}), TrustAudit{audit});
  const std::string url = "https://127.0.0.1:" + std::to_string(peer.port()) + "/api/v3";
  EXPECT_FALSE(trust.enforce_url(url));
  peer.stop();  // a second check must not probe again
  EXPECT_FALSE(trust.enforce_url(url));
  EXPECT_FALSE(std::filesystem::exists(audit));
}

// Two pins cover the same address, the right one first. The request is still refused, so one
// matching pin does not excuse another that fails.
TEST(TrustPins, MismatchIsRefusedAndAudited) {
  ::ostrel::testing::TlsPeer peer;
  TempDir dir;
  auto audit = dir.path / "audit" / "trust.jsonl";
  const std::string other(64, 'A');
  const uint16_t port = static_cast<uint16_t>(peer.port());
  TrustEnforcer trust(pins({{"127.0.0.1", port, peer.fingerprint()}, {"127.0.0.1", port, other}}), TrustAudit{audit});
  // The second round shows that a refusal is not remembered: it is probed, refused and audited
  // again.
  for (int i = 0; i < 2; ++i) {
    auto refusal = trust.enforce_host("127.0.0.1", port);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->text, "TLS pin mismatch for 127.0.0.1:" + std::to_string(port) + ". Expected " + other +
                                 " but got " + peer.hex() + ".");
  }
  auto lines = audit_lines(audit);
  ASSERT_EQ(lines.size(), 2u);  // one per refused request
  EXPECT_EQ(keys(lines[0]), (std::vector<std::string>{"timestamp_unix", "event", "details"}));
  EXPECT_EQ(lines[0]["event"], "tls.pin.mismatch");
  // The details come out alphabetically, while the outer record keeps timestamp, event, details.
  EXPECT_EQ(keys(lines[0]["details"]), (std::vector<std::string>{"actual", "expected", "host", "port"}));
  EXPECT_EQ(lines[0]["details"]["actual"], peer.hex());
  EXPECT_EQ(lines[0]["details"]["expected"], other);
  EXPECT_EQ(lines[0]["details"]["port"], port);
  EXPECT_GT(lines[0]["timestamp_unix"].get<long long>(), 1600000000);
}

TEST(TrustPins, ProbeFailuresAreRefusedAndAudited) {
  TempDir dir;
  auto audit = dir.path / "audit" / "trust.jsonl";
  // Nothing listens on this port, so the connection is refused at once instead of running into the
  // time-out.
  const uint16_t closed = static_cast<uint16_t>(::ostrel::testing::free_loopback_port());
  // A listener that accepts and never answers: the handshake runs into the read time-out.
  int silent = ::socket(AF_INET, SOCK_STREAM, 0);
  // The test never calls accept. The kernel completes TCP connections from the backlog by itself,
  // so connecting succeeds and the failure falls in the handshake.
  const auto silent_port = static_cast<uint16_t>(::ostrel::testing::listen_on_loopback(silent, 4));
  const std::string digest(64, 'B');
  // The second limit is the read time-out: the silent peer holds the test for about 300 ms, not
  // for the default.
  TrustEnforcer trust(pins({{"127.0.0.1", closed, digest}, {"127.0.0.1", silent_port, digest}}), TrustAudit{audit},
                      ProbeLimits{2000, 300});

  auto refused = trust.enforce_host("127.0.0.1", closed);
  ASSERT_TRUE(refused);
  // The whole text is fixed, including the system's error number; 111 is ECONNREFUSED on Linux.
  EXPECT_EQ(refused->text,
            "TLS_PIN.CONNECT_FAILED: 127.0.0.1:" + std::to_string(closed) + " -> Connection refused (os error 111)");
  auto handshake = trust.enforce_url("https://127.0.0.1:" + std::to_string(silent_port) + "/");
  ASSERT_TRUE(handshake);
  // rfind with position 0 is a prefix test. The words after the arrow are left open and printed if
  // the test fails.
  EXPECT_EQ(handshake->text.rfind("TLS_PIN.HANDSHAKE_FAILED: 127.0.0.1:" + std::to_string(silent_port) + " -> ", 0), 0u)
      << handshake->text;
  ::close(silent);

  auto lines = audit_lines(audit);
  // Lines are appended in call order, so the refused connection comes first and the handshake
  // second.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["event"], "tls.pin.connect_failed");
  EXPECT_EQ(keys(lines[0]["details"]), (std::vector<std::string>{"error", "host", "port"}));
  EXPECT_EQ(lines[0]["details"]["error"], "Connection refused (os error 111)");
  EXPECT_EQ(lines[1]["event"], "tls.pin.handshake_failed");
}

TEST(TrustPins, AddressesNoPinCoversAreNotProbed) {
  TempDir dir;
  auto audit = dir.path / "audit" / "trust.jsonl";
  const uint16_t closed = static_cast<uint16_t>(::ostrel::testing::free_loopback_port());
  const std::string digest(64, 'C');
  // The addresses below each miss both pins for their own reason: not https, a port without a pin,
  // a foreign host, and a scheme without a host. notpinned.test ends in "pinned.test" but has no
  // dot before it, so the wildcard must not cover it.
  formats::TrustSettings s = pins({{"*.pinned.test", 443, digest}, {"127.0.0.1", closed, digest}});
  TrustEnforcer trust(s, TrustAudit{audit});
  // Each would be refused (nothing listens) if it were probed.
  for (std::string url :
       std::vector<std::string>{"http://127.0.0.1:" + std::to_string(closed) + "/", "https://127.0.0.1:8443/",
                                "https://other.test/", "https://notpinned.test/", "file:///x"}) {
    SCOPED_TRACE(url);
    EXPECT_FALSE(trust.enforce_url(url));
  }
  // The first enforcer was given its settings before this change and goes on checking, which the
  // later probe through it relies on.
  s.disable_cert_validation = true;
  TrustEnforcer off(s, TrustAudit{audit});
  EXPECT_FALSE(off.enforce_host("127.0.0.1", closed));
  // This has to come before the probes below, since their refusals create the audit file.
  EXPECT_FALSE(std::filesystem::exists(audit));
  // The same address with checks on is probed, and an explicit :443 counts as no port.
  EXPECT_TRUE(trust.enforce_url("https://127.0.0.1:" + std::to_string(closed) + "/"));
  // Port 0 becomes 443 when the pin is normalised.
  TrustEnforcer default_port(pins({{"127.0.0.1", 0, digest}}), TrustAudit{audit});
  EXPECT_EQ(default_port.settings().pinned_certs[0].port, 443);
  // The wildcard works on text, so "*.0.0.1" covers 127.0.0.1. The upper-case scheme must be
  // recognised as https too.
  TrustEnforcer wildcard(pins({{"*.0.0.1", closed, digest}}), TrustAudit{audit});
  EXPECT_TRUE(wildcard.enforce_url("HTTPS://127.0.0.1:" + std::to_string(closed)));
}

// A regular file takes the place of the audit folder, so recording fails. The caller must still
// get the refusal.
TEST(TrustPins, RefusalStandsWhenTheAuditLogCannotBeWritten) {
  TempDir dir;
  std::ofstream(dir.path / "audit") << "a file where the folder should be";
  const uint16_t closed = static_cast<uint16_t>(::ostrel::testing::free_loopback_port());
  TrustEnforcer trust(pins({{"127.0.0.1", closed, std::string(64, 'D')}}),
                      TrustAudit{dir.path / "audit" / "trust.jsonl"});
  EXPECT_TRUE(trust.enforce_host("127.0.0.1", closed));
}

}  // namespace
}  // namespace ostrel::gateway::test
