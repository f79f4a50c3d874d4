// Trust settings: reading, the two programs' reading rules, pin normalisation and coverage; and the
// pin probe against a real TLS server (openssl s_server with a throw-away certificate on loopback).
#include "ostrel/formats/trust.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "ostrel/common/process.h"
#include "ostrel/common/testing/ports.h"
#include "ostrel/common/testing/tls_peer.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace ostrel;

namespace {

// Sixty-four hex digits, the length of a SHA-256 digest. Lower case makes the upper-casing done by
// normalisation visible against kDigestUpper.
const std::string kDigest = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
const std::string kDigestUpper = "0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF";
const std::string kDigestA(64, 'A');

// The gateway's rules are the plain ones; git-core inherits the system's settings when the file is
// silent and rejects any repeated key of the settings object.
const formats::TrustFileRules kPlain{};
const formats::TrustFileRules kInherit{true, true, formats::TrustFileRules::Repeats::AnyTopLevelKey};

struct TempDir {
  fs::path path;
  TempDir() {
    // mkdtemp replaces the six X characters in place, so the template has to be a writable string.
    std::string tmpl = (fs::temp_directory_path() / "ostrel-trust-XXXXXX").string();
    path = ::mkdtemp(tmpl.data());
  }
  ~TempDir() {
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

void write_text(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

// Puts a colon before each pair but the first, so "abcd" becomes "ab:cd".
std::string colon_pairs(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i < hex.size(); i += 2) out += (i ? ":" : "") + hex.substr(i, 2);
  return out;
}

// Runs the parsing and normalising steps without a file. A refused text gives nullopt here, where
// load_trust_settings would return the reader's defaults and hide the refusal.
std::optional<formats::TrustSettings> read_text(const std::string& text, const formats::TrustFileRules& rules) {
  auto parsed = formats::parse_trust_settings(text, rules);
  if (!parsed) return std::nullopt;
  return formats::normalize_trust_settings(std::move(*parsed));
}

TEST(TrustSettingsFile, WholeFileIsRejectedOnAnyTypeOrShapeError) {
  struct Case {
    const char* name;
    std::string text;
  };
  // A shape error rejects the whole text even when the pin at fault would be dropped later for its
  // digest: port 70000 beside the digest "x" is still an error. A pin whose only trouble is the
  // digest's content is dropped by normalisation instead, as the loading tests below show.
  const std::vector<Case> rejected = {
      {"empty", ""},
      {"not json", "not json"},
      {"truncated", R"({"pinned_certs": [)"},
      {"trailing text", "{} {}"},
      {"array", "[1, 2]"},
      {"not utf-8", std::string("{\"proxy_url\": \"\xff\"}")},
      {"port too large", R"({"pinned_certs":[{"host":"h","port":70000,"sha256":")" + kDigest + R"("}]})"},
      {"negative port", R"({"pinned_certs":[{"host":"h","port":-1,"sha256":")" + kDigest + R"("}]})"},
      {"fractional port", R"({"pinned_certs":[{"host":"h","port":443.5,"sha256":")" + kDigest + R"("}]})"},
      {"port as text", R"({"pinned_certs":[{"host":"h","port":"443","sha256":")" + kDigest + R"("}]})"},
      {"bad port with a bad digest", R"({"pinned_certs": [{"host": "h", "port": 70000, "sha256": "x"}]})"},
      {"negative port with a bad digest", R"({"pinned_certs": [{"host": "h", "port": -1, "sha256": "x"}]})"},
      {"pin without sha256", R"({"pinned_certs":[{"host":"h"}]})"},
      {"pin without host", R"({"pinned_certs":[{"sha256":")" + kDigest + R"("}]})"},
      {"pin with a bad digest only", R"({"pinned_certs": [{"sha256": "x"}]})"},
      {"null flag", R"({"use_system_ca": null})"},
      {"null flag beside pins", R"({"use_system_ca": null, "pinned_certs": [{"host": "h", "sha256": "AA"}]})"},
      {"null pin list", R"({"pinned_certs": null})"},
      {"flag as text", R"({"disable_cert_validation": "yes"})"},
      {"known flag twice", R"({"use_system_ca": true, "use_system_ca": false})"},
      {"known text twice", R"({"proxy_url": "http://a", "proxy_url": "http://b"})"},
      {"nested 100k deep", R"({"unknown": )" + std::string(100000, '[') + std::string(100000, ']') + "}"},
      {"over-long UTF-8", std::string("{\"proxy_url\": \"\xc0\xaf\"}")},
      {"bad UTF-8 in an unknown key's value", std::string("{\"unknown\": [\"\xfe\"]}")},
  };
  // These errors do not depend on the rules, so both sets must refuse each text.
  for (const formats::TrustFileRules* rules : {&kPlain, &kInherit}) {
    for (const Case& c : rejected) {
      SCOPED_TRACE(c.name);
      EXPECT_FALSE(formats::parse_trust_settings(c.text, *rules).has_value());
    }
    // The counterparts that must pass: an empty object, and an unknown key with modest nesting.
    // They show that the deep case above is refused for its depth and not for its unknown key.
    EXPECT_TRUE(formats::parse_trust_settings("{}", *rules).has_value());
    EXPECT_TRUE(formats::parse_trust_settings(R"({"unknown": [[[[{}]]]]})", *rules).has_value());
  }
  // The file as the programs read it: a deep one counts as unusable, not as a crash.
  TempDir dir;
  write_text(dir.path / "trust.json",
             R"({"use_system_ca": false, "x": )" + std::string(100000, '[') + std::string(100000, ']') + "}");
  // The file says false before the deep value starts. Getting true, the default of kInherit, shows
  // that nothing read up to that point is kept.
  EXPECT_TRUE(formats::load_trust_settings(dir.path / "trust.json", kInherit).use_system_ca);
}

// The two rule sets give opposite answers for these texts. kPlain accepts a repeated unknown key
// at the top but refuses a repeated key inside a pin; kInherit refuses the first and accepts the
// second.
TEST(TrustSettingsFile, RepeatedKeysFollowTheReadersRules) {
  const std::string pin = R"({"host":"h","sha256":")" + kDigest + R"("})";
  const std::string unknown_twice = R"({"unknown": 1, "unknown": 2, "pinned_certs": [)" + pin + "]}";
  const std::string pin_key_twice = R"({"pinned_certs":[{"host":"h","host":"g","sha256":")" + kDigest + R"("}]})";
  EXPECT_TRUE(formats::parse_trust_settings(unknown_twice, kPlain).has_value());
  EXPECT_FALSE(formats::parse_trust_settings(pin_key_twice, kPlain).has_value());
  EXPECT_FALSE(formats::parse_trust_settings(unknown_twice, kInherit).has_value());
  auto last_host = formats::parse_trust_settings(pin_key_twice, kInherit);
  ASSERT_TRUE(last_host.has_value());
  ASSERT_EQ(last_host->pinned_certs.size(), 1u);
}

TEST(TrustSettingsFile, AbsentFlagsAndUnusableFilesTakeTheReadersDefaults) {
  TempDir dir;
  auto file = dir.path / "trust.json";
  for (const formats::TrustFileRules* rules : {&kPlain, &kInherit}) {
    // One flag stands for both system settings here, since each rule set is expected to give them
    // the same default.
    const bool inherit = rules->use_system_proxy;
    auto empty = formats::parse_trust_settings("{}", *rules);
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(empty->use_system_ca, inherit);
    EXPECT_EQ(empty->use_system_proxy, inherit);
    EXPECT_FALSE(empty->disable_cert_validation);

    formats::TrustSettings missing = formats::load_trust_settings(dir.path / "missing.json", *rules);
    EXPECT_EQ(missing.use_system_ca, inherit);
    EXPECT_EQ(missing.use_system_proxy, inherit);
    EXPECT_TRUE(missing.pinned_certs.empty());

    // The proxy flag is set to the opposite of the reader's default, so a partly used file would
    // show: under kInherit the file says false and true is expected. The null flag is what makes
    // the file unusable, and the well-formed pin has to go with it.
    write_text(file, R"({"use_system_proxy": )" + std::string(inherit ? "false" : "true") + R"(, "use_system_ca": null,
                    "pinned_certs": [{"host": "h", "sha256": ")" +
                         kDigest + R"("}]})");
    formats::TrustSettings broken = formats::load_trust_settings(file, *rules);
    EXPECT_EQ(broken.use_system_proxy, inherit);
    EXPECT_FALSE(broken.ca_bundle_path);
    EXPECT_TRUE(broken.pinned_certs.empty());

    write_text(file, "{\"pinned_certs\": [{\"host\": \"a\"}]}");
    EXPECT_TRUE(formats::load_trust_settings(file, *rules).pinned_certs.empty());
  }
}

TEST(TrustSettingsFile, LoadingTrimsAndNormalisesPins) {
  TempDir dir;
  auto file = dir.path / "trust.json";
  // Twelve pins go in and five come out. Dropped for their digest are "b" with 63 digits, "c" with
  // 65, and "d" and "e", which have 64 characters but include "-" or "x". Dropped for their host
  // are the three that are empty once white space, quotes and trailing slashes are gone.
  write_text(file, R"({
    "ca_bundle_path": "   ", "proxy_url": null, "use_system_proxy": true,
    "pinned_certs": [
      {"host": "Git.Example.COM/", "sha256": ")" +
                       colon_pairs(kDigest) + R"("},
      {"host": "a", "port": 0, "sha256": ")" +
                       kDigest + R"("},
      {"host": "b", "port": 8443, "sha256": ")" +
                       kDigest.substr(1) + R"("},
      {"host": "c", "port": 8443, "sha256": ")" +
                       kDigest + R"(0"},
      {"host": "d", "sha256": ")" +
                       kDigest.substr(0, 62) + R"(-0"},
      {"host": "e", "sha256": "0x)" +
                       kDigest.substr(2) + R"("},
      {"host": "\"\"", "sha256": ")" +
                       kDigest + R"("},
      {"host": "//", "sha256": ")" +
                       kDigest + R"("},
      {"host": " \t ", "sha256": ")" +
                       kDigest + R"("},
      {"host": "\" spaced \"", "port": 8443, "sha256": ")" +
                       kDigest + R"(", "extra": true},
      {"host": "https://x.example/", "sha256": ")" +
                       kDigest + R"("},
      {"host": "a", "port": 443, "sha256": ")" +
                       kDigest + R"("}
    ]})");
  formats::TrustSettings s = formats::load_trust_settings(file, kPlain);
  // A path of blanks only counts as unset, and so does a null proxy address.
  EXPECT_FALSE(s.ca_bundle_path);
  EXPECT_FALSE(s.proxy_url);
  EXPECT_TRUE(s.use_system_proxy);
  std::vector<std::tuple<std::string, int>> got;
  for (const auto& p : s.pinned_certs) {
    got.emplace_back(p.host, p.port);
    EXPECT_EQ(p.sha256, kDigestUpper);
  }
  std::vector<std::tuple<std::string, int>> want = {
      {"git.example.com", 443}, {"a", 443}, {" spaced ", 8443}, {"https://x.example", 443}, {"a", 443}};
  EXPECT_EQ(got, want);
}

TEST(TrustSettingsFile, ValuesAreNormalised) {
  // Two of the four pins survive: "aa:bb" has too few digits, and the pin for "g" has 64
  // characters of which the last is not a hex digit.
  auto s = read_text(R"({
    "ca_bundle_path": "   ", "proxy_url": " http://p:1 ", "use_system_proxy": false, "unknown": [1],
    "pinned_certs": [
      {"host": "  \"Git.Example.COM/\"  ", "port": 0, "sha256": ")" +
                         std::string(32, 'a') + std::string(32, 'B') + R"("},
      {"host": "h", "sha256": "aa:bb"},
      {"host": "g", "sha256": ")" +
                         std::string(63, 'A') + R"(g"},
      {"host": "*.example.org", "port": 8443, "sha256": ")" +
                         kDigestA + R"(", "extra": true}
    ]})",
                     kInherit);
  ASSERT_TRUE(s.has_value());
  EXPECT_FALSE(s->ca_bundle_path.has_value());
  EXPECT_EQ(s->proxy_url, "http://p:1");
  // The file's explicit false wins over the inherited default, while the absent use_system_ca
  // keeps its default of true.
  EXPECT_FALSE(s->use_system_proxy);
  EXPECT_TRUE(s->use_system_ca);
  ASSERT_EQ(s->pinned_certs.size(), 2u);
  EXPECT_EQ(s->pinned_certs[0].host, "git.example.com");
  EXPECT_EQ(s->pinned_certs[0].port, 443u);
  EXPECT_EQ(s->pinned_certs[0].sha256, std::string(32, 'A') + std::string(32, 'B'));
  EXPECT_EQ(s->pinned_certs[1].host, "*.example.org");
  EXPECT_EQ(s->pinned_certs[1].port, 8443u);

  // Thirty-two pairs with 31 colons make 95 characters, which must come down to 64 digits.
  formats::PinnedCertSetting colons{"h", 443, ""};
  for (int i = 0; i < 32; ++i) colons.sha256 += std::string(i ? ":" : "") + "ab";
  std::string ab;
  for (int i = 0; i < 32; ++i) ab += "AB";
  EXPECT_EQ(formats::normalize_pinned_cert(colons)->sha256, ab);
  // Trimming leaves "/" in quotes, dropping the quotes leaves a slash, and dropping the slash
  // leaves nothing, so the whole pin is refused although its digest is well formed.
  EXPECT_FALSE(formats::normalize_pinned_cert(formats::PinnedCertSetting{" \"/\" ", 443, kDigestA}).has_value());
  // Any Unicode white space between the digits is skipped, as around the host.
  auto spaced = formats::normalize_pinned_cert(
      formats::PinnedCertSetting{"\u3000h\u00a0", 443, kDigest.substr(0, 32) + "\u00a0\t" + kDigest.substr(32)});
  ASSERT_TRUE(spaced.has_value());
  EXPECT_EQ(spaced->host, "h");
  EXPECT_EQ(spaced->sha256, kDigestUpper);
  // More than one trailing slash is removed, and the slashes are found only after the blanks and
  // quotes around them are gone.
  EXPECT_EQ(formats::normalize_pin_host("  \"Git.Example.COM//\"  "), "git.example.com");
}

TEST(TrustHosts, WildcardPinsCoverTheDomainAndHostsBelowIt) {
  EXPECT_TRUE(formats::pin_host_covers("*.example.com", "example.com"));
  EXPECT_TRUE(formats::pin_host_covers("*.example.com", "a.b.example.com"));
  // The part after the star, dot included, is matched as a suffix, so a name with nothing before
  // the dot is covered too.
  EXPECT_TRUE(formats::pin_host_covers("*.example.com", ".example.com"));
  // The suffix has to start at a dot; comparing with "example.com" alone would let this name
  // through.
  EXPECT_FALSE(formats::pin_host_covers("*.example.com", "badexample.com"));
  EXPECT_TRUE(formats::pin_host_covers("example.com", "example.com"));
  EXPECT_FALSE(formats::pin_host_covers("example.com", "a.example.com"));
  EXPECT_TRUE(formats::pin_host_covers("h.example.com", "h.example.com"));
  EXPECT_FALSE(formats::pin_host_covers("h.example.com", "x.h.example.com"));
}

// ---- the probe ----

formats::PinnedCertSetting pin_for(uint16_t port, const std::string& digest) {
  // Dereferences the result without a check, so the digest must be one that normalisation accepts.
  // Port 0 would turn into 443 here and the probe would go to the wrong port.
  return *formats::normalize_pinned_cert(formats::PinnedCertSetting{"127.0.0.1", port, digest});
}

TEST(TrustPinProbe, MatchingCertificatePasses) {
  ::ostrel::testing::TlsPeer server;
  std::string lower_colons = server.fingerprint();
  // tolower is undefined for negative values, hence the cast to unsigned char first.
  for (char& c : lower_colons) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  formats::PinnedCertSetting pin = pin_for(server.port(), lower_colons);
  // The host to connect to is passed apart from the pin, because a pin's own host may be a
  // wildcard.
  formats::PinCheck check = formats::check_pin("127.0.0.1", pin, formats::PinProbeOptions{});
  EXPECT_TRUE(check.ok()) << formats::pin_failure_text(check, "127.0.0.1", pin);
  // The digest is reported as plain hex whatever form the pin was written in.
  EXPECT_EQ(check.digest, server.hex());
  EXPECT_EQ(formats::pin_failure_text(check, "127.0.0.1", pin), "");
  // A bracketed address literal is connected to without its brackets.
  EXPECT_TRUE(formats::check_pin("[127.0.0.1]", pin, formats::PinProbeOptions{}).ok());
}

TEST(TrustPinProbe, MismatchNamesBothDigests) {
  ::ostrel::testing::TlsPeer server;
  // A digest of 64 "A" characters is well formed, so it passes normalisation and fails only when
  // it is compared with the server's.
  formats::PinnedCertSetting pin = pin_for(server.port(), kDigestA);
  formats::PinCheck check = formats::check_pin("127.0.0.1", pin, formats::PinProbeOptions{});
  EXPECT_EQ(check.failure, formats::PinFailure::Mismatch);
  // The digest that was seen is filled in on a mismatch too; the failure text needs it.
  EXPECT_EQ(check.digest, server.hex());
  EXPECT_EQ(formats::pin_failure_text(check, "127.0.0.1", pin),
            "TLS pin mismatch for 127.0.0.1:" + std::to_string(server.port()) + ". Expected " + kDigestA + " but got " +
                server.hex() + ".");
}

TEST(TrustPinProbe, RefusedConnectionInEitherErrorStyle) {
  // Nothing listens on a port that was just found free, so the connection is refused at once
  // instead of timing out.
  const uint16_t closed = static_cast<uint16_t>(::ostrel::testing::free_loopback_port());
  formats::PinnedCertSetting pin = pin_for(closed, kDigestA);
  formats::PinCheck plain = formats::check_pin("127.0.0.1", pin, formats::PinProbeOptions{});
  EXPECT_EQ(plain.failure, formats::PinFailure::ConnectFailed);
  EXPECT_EQ(formats::pin_failure_text(plain, "127.0.0.1", pin),
            "TLS_PIN.CONNECT_FAILED: 127.0.0.1:" + std::to_string(closed) + " -> Connection refused");
  // The third option adds the system's error number to the reason. 111 is ECONNREFUSED on Linux,
  // so the expected text holds for that platform.
  formats::PinCheck coded = formats::check_pin("127.0.0.1", pin, formats::PinProbeOptions{10000, 10000, true});
  EXPECT_EQ(coded.error, "Connection refused (os error 111)");
  EXPECT_EQ(formats::pin_failure_text(coded, "127.0.0.1", pin),
            "TLS_PIN.CONNECT_FAILED: 127.0.0.1:" + std::to_string(closed) + " -> Connection refused (os error 111)");
}

TEST(TrustPinProbe, FailedHandshakes) {
  {
    ::ostrel::testing::PlainServer plain(true);
    formats::PinnedCertSetting pin = pin_for(plain.port(), kDigestA);
    formats::PinCheck check = formats::check_pin("127.0.0.1", pin, formats::PinProbeOptions{});
    EXPECT_EQ(check.failure, formats::PinFailure::HandshakeFailed);
    std::string text = formats::pin_failure_text(check, "127.0.0.1", pin);
    std::string prefix = "TLS_PIN.HANDSHAKE_FAILED: 127.0.0.1:" + std::to_string(plain.port()) + " -> ";
    // Only the start of the text is compared, since the reason after it comes from the TLS library
    // and its wording can differ. The next check asks merely that there is a reason.
    EXPECT_EQ(text.substr(0, prefix.size()), prefix) << text;
    EXPECT_GT(text.size(), prefix.size());
  }
  // A server that never answers ends the handshake at the read time-out.
  ::ostrel::testing::PlainServer silent(false);
  formats::PinnedCertSetting pin = pin_for(silent.port(), kDigestA);
  // The steady clock is not moved by changes of the system time, so the measured wait is reliable.
  auto start = std::chrono::steady_clock::now();
  // The second number is the read time-out in milliseconds. A wait of at least 250 shows that the
  // probe did wait for the server, with some slack below 300, and the limit of five seconds shows
  // that it did not hang.
  formats::PinCheck check = formats::check_pin("127.0.0.1", pin, formats::PinProbeOptions{2000, 300, true});
  auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(check.failure, formats::PinFailure::HandshakeFailed);
  EXPECT_FALSE(check.error.empty());
  EXPECT_GE(waited, std::chrono::milliseconds(250));
  EXPECT_LT(waited, std::chrono::seconds(5));
}

// Results are put together by hand, so failures that are hard to provoke with a real server get
// their texts checked as well.
TEST(TrustPinProbe, FailureTexts) {
  formats::PinnedCertSetting pin{"h", 8443, kDigestA};
  auto text = [&](formats::PinFailure f) {
    // The fields are the failure, the reason and the digest seen. "why" makes it visible which
    // texts carry the reason: those for Connector and CertMissing leave it out.
    return formats::pin_failure_text(formats::PinCheck{f, "why", ""}, "h", pin);
  };
  EXPECT_EQ(text(formats::PinFailure::Connector), "building TLS connector");
  EXPECT_EQ(text(formats::PinFailure::HandshakeFailed), "TLS_PIN.HANDSHAKE_FAILED: h:8443 -> why");
  EXPECT_EQ(text(formats::PinFailure::CertError), "TLS_PIN.CERT_ERROR: h:8443 -> why");
  EXPECT_EQ(text(formats::PinFailure::CertMissing), "TLS_PIN.CERT_MISSING: h:8443");
  EXPECT_EQ(text(formats::PinFailure::DerError), "TLS_PIN.DER_ERROR: h:8443 -> why");
}

// Writing to a socket whose peer has closed raises SIGPIPE, so a probe has cause to touch that
// signal's blocking. The refused connection makes it leave by a failure path, where the mask must
// be as before too.
TEST(TrustPinProbe, ProbeLeavesTheSignalMaskAsItWas) {
  sigset_t before, after;
  // With a null new set the call only reads the current mask, and its first argument is ignored.
  pthread_sigmask(SIG_SETMASK, nullptr, &before);
  const uint16_t closed = static_cast<uint16_t>(::ostrel::testing::free_loopback_port());
  (void)formats::check_pin("127.0.0.1", pin_for(closed, kDigestA), formats::PinProbeOptions{});
  pthread_sigmask(SIG_SETMASK, nullptr, &after);
  EXPECT_EQ(sigismember(&before, SIGPIPE), sigismember(&after, SIGPIPE));
}

}  // namespace
