// Forge requests over TLS with certificate pins: the pin is checked again in the request's own
// handshake (the probe runs on another connection), and no token reaches logs, texts or audit.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <sys/wait.h>

#include <fstream>

#include "forge/github/github_adapter.h"
#include "forge/fake_forge.h"
#include "support/harness.h"

namespace ostrel::gateway::forge {
namespace {

using test::FakeForge;

// Makes short-lived certificates with the openssl command, starts two fake forges that present
// different leaves, and lists pull requests through the GitHub adapter in three setups: the pinned
// server is reached, the connection is diverted to the other leaf, and the test CA is left out.
// The three setups share one enforcer and so one audit file. The number of requests each fake
// forge has recorded shows how far a connection got. The certificates must exist before the forges
// start, and a forge's port must be known before its pin can be written.
void openssl(const std::vector<std::string>& args, const test::TempDir& dir) {
  std::vector<std::string> argv{"/usr/bin/openssl"};
  argv.insert(argv.end(), args.begin(), args.end());
  test::Process p(argv, {}, dir.path / "openssl.log");
  int status = p.wait();
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << args[0];
}

// The digest covers the DER encoding of the certificate, not the PEM text, and comes back as 64
// uppercase hex digits without separators. Only the first certificate in the file is read.
std::string leaf_sha256(const std::filesystem::path& pem) {
  FILE* f = std::fopen(pem.c_str(), "r");
  X509* cert = PEM_read_X509(f, nullptr, nullptr, nullptr);
  std::fclose(f);
  unsigned char* der = nullptr;
  // Because der is null, i2d_X509 allocates the buffer itself, so it has to be released with
  // OPENSSL_free.
  int len = i2d_X509(cert, &der);
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_Digest(der, static_cast<size_t>(len), md, &n, EVP_sha256(), nullptr);
  OPENSSL_free(der);
  X509_free(cert);
  std::string hex;
  for (unsigned i = 0; i < n; ++i) {
    // Two digits and the closing zero. The padding matters: the byte 0x0A must give "0A", or the
    // digest would come out too short to match.
    char b[3];
    std::snprintf(b, sizeof b, "%02X", md[i]);
    hex += b;
  }
  return hex;
}

// A throw-away CA and two leaves for 127.0.0.1 signed by it.
struct Certs {
  // The steps depend on each other: the CA key and certificate must exist before a leaf can be
  // signed, and the extension file before the signing step reads it.
  Certs() {
    auto p = [&](const char* name) { return (dir.path / name).string(); };
    std::ofstream(dir.path / "ext.cnf") << "subjectAltName=IP:127.0.0.1,DNS:localhost\n";
    openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", p("ca.key"), "-out", p("ca.pem"), "-days", "1",
             "-subj", "/CN=Ostrel Test CA"},
            dir);
    for (const char* leaf : {"a", "b"}) {
      std::string l(leaf);
      openssl({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", p((l + ".key").c_str()), "-out",
               p((l + ".csr").c_str()), "-subj", "/CN=127.0.0.1"},
              dir);
      openssl({"x509", "-req", "-in", p((l + ".csr").c_str()), "-CA", p("ca.pem"), "-CAkey", p("ca.key"),
               "-CAcreateserial", "-out", p((l + ".pem").c_str()), "-days", "1", "-extfile", p("ext.cnf")},
              dir);
    }
  }
  std::string path(const char* name) const { return (dir.path / name).string(); }
  test::TempDir dir;
};

std::string read_all(const std::filesystem::path& file) {
  std::ifstream in(file);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ForgeTls, PinIsCheckedInTheRequestsOwnHandshake) {
  Certs certs;
  FakeForge good(certs.path("a.pem"), certs.path("a.key"));
  FakeForge other(certs.path("b.pem"), certs.path("b.key"));
  good.json("/repos/o/n/pulls", "[]");
  other.json("/repos/o/n/pulls", "[]");
  const std::string token = "ghp_suite_secret_token_1234";
  auto audit = certs.dir.path / "trust.jsonl";
  formats::TrustSettings settings;
  // The pin ties host, port and digest together: the port of the first forge with the digest of
  // leaf a. The second forge's port gets no pin.
  settings.pinned_certs.push_back({"127.0.0.1", static_cast<uint16_t>(good.port()), leaf_sha256(certs.path("a.pem"))});
  auto trust = std::make_shared<const trust::TrustEnforcer>(settings, trust::TrustAudit{audit});

  // The pinned server itself: probe and request both see the pinned leaf.
  ForgeContext ctx{trust, HttpOptions{}};
  ctx.http.extra_ca_file = certs.path("ca.pem");
  auto adapter = github::GithubAdapter::create(token, good.base(), ctx);
  ASSERT_TRUE(adapter.ok()) << adapter.error().message;
  auto listed = (*adapter)->list_pull_requests("o/n", "", 0, 1);
  ASSERT_TRUE(listed.ok()) << listed.error().message;
  // Exactly one recorded request: the probe made while the adapter was created does not count as
  // one.
  ASSERT_EQ(good.requests().size(), 1u);
  EXPECT_EQ(good.requests()[0].header("Authorization"), "Bearer " + token);

  // The probe passed, but the request's connection lands on another certificate.
  ForgeContext swapped = ctx;
  // The form is host:port:new host:new port. The URL still names the first forge's port, so its
  // pin applies, while the handshake meets leaf b. Both leaves have the same CA and names, so only
  // the pin can tell them apart.
  swapped.http.connect_to = {"127.0.0.1:" + std::to_string(good.port()) + ":127.0.0.1:" + std::to_string(other.port())};
  auto diverted = github::GithubAdapter::create(token, good.base(), swapped);
  ASSERT_TRUE(diverted.ok()) << diverted.error().message;
  auto refused = (*diverted)->list_pull_requests("o/n", "", 0, 1);
  ASSERT_FALSE(refused.ok());
  // rfind with position 0 looks only at the start, so this is a prefix check.
  EXPECT_EQ(refused.error().message.rfind("TLS pin mismatch for 127.0.0.1:" + std::to_string(good.port()), 0), 0u)
      << refused.error().message;
  EXPECT_TRUE(other.requests().empty()) << "the token was sent before the pin was checked";
  std::string audit_text = read_all(audit);
  // This also proves that the audit file was written; on an empty text the token search below
  // would pass without showing anything.
  EXPECT_NE(audit_text.find("tls.pin.mismatch"), std::string::npos);
  EXPECT_EQ(audit_text.find(token), std::string::npos);
  EXPECT_EQ(refused.error().message.find(token), std::string::npos);

  // Without the test CA the certificate is not trusted at all: the step's own text, no token in it.
  ForgeContext untrusted{trust, HttpOptions{}};
  auto strict = github::GithubAdapter::create(token, good.base(), untrusted);
  ASSERT_TRUE(strict.ok());
  auto failed = (*strict)->list_pull_requests("o/n", "", 0, 1);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message, "requesting pull list");
  // Still the one request from the first setup: neither the diverted nor the untrusted adapter got
  // a request through to this forge.
  EXPECT_EQ(good.requests().size(), 1u);
}

}  // namespace
}  // namespace ostrel::gateway::forge
