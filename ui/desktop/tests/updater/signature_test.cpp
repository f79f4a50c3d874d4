// Signature checks against the signing tool's own verdicts on the same files.
#include "updater/signature.h"
#include "updater/updater.h"

#include <gtest/gtest.h>

#include "updater_fixtures.h"

namespace ostrel::desktop::updater {
namespace {

using test::SigningKey;

// Every row is judged twice, by the signing tool and by verify_signature, and both verdicts are
// held against the same `verifies` value. A wrong expectation in the table therefore fails as
// well, instead of hiding a disagreement.
TEST(SignatureCheck, AgreesWithTheSigningToolOnBothFormsAndEveryAlteration) {
  SigningKey key, other;
  const std::string data = std::string("release bytes\n") + std::string(3000, 'x');
  struct Case {
    const char* name;
    std::string data;
    std::string signature;
    bool verifies;
    const char* error;  // part of our error text when it does not
  };
  std::string altered = data;
  // `data` is 14 + 3000 = 3014 bytes long, so index 1500 falls among the 'x' characters; flipping
  // the lowest bit gives 'y' and keeps the length.
  altered[1500] ^= 1;
  const std::string prehashed = key.sign(data);
  const std::string legacy = key.sign(data, true);
  std::vector<Case> cases = {
      {"prehashed", data, prehashed, true, ""},
      {"legacy", data, legacy, true, ""},
      {"other key", data, other.sign(data), false, "different key"},
      {"altered byte", altered, prehashed, false, "does not match"},
      {"altered byte, legacy", altered, legacy, false, "does not match"},
      {"edited comment", data, test::with_trusted_comment(prehashed, "ostrel 9.9.9"), false, "trusted comment"},
      {"edited comment, legacy", data, test::with_trusted_comment(legacy, "ostrel 9.9.9"), false, "trusted comment"},
  };
  auto pub = parse_public_key(key.public_key_text());
  ASSERT_TRUE(pub) << pub.error().message;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(key.tool_verifies(c.data, c.signature), c.verifies);
    auto sig = parse_signature(c.signature);
    // Tampered signatures must still parse, because their refusal has to come from
    // verify_signature; `*sig` is also dereferenced next.
    ASSERT_TRUE(sig) << sig.error().message;
    auto r = verify_signature(*pub, *sig, c.data);
    EXPECT_EQ(r.ok(), c.verifies);
    if (!r.ok()) { EXPECT_NE(r.error().message.find(c.error), std::string::npos) << r.error().message; }
  }
}

TEST(SignatureCheck, RefusesMalformedKeyAndSignatureFiles) {
  SigningKey key;
  const std::string good = key.sign("data");
  // Splits at each newline and drops whatever follows the last one, so "a\nb\n" gives two lines.
  // The size check below guards the fixed indexes used after it.
  auto lines = [&good] {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t end; (end = good.find('\n', start)) != std::string::npos; start = end + 1)
      out.push_back(good.substr(start, end - start));
    return out;
  }();
  ASSERT_EQ(lines.size(), 4u);
  // The first three texts are the genuine signature with a single line missing or changed, so
  // nothing else in them can cause the refusal.
  for (const std::string& bad : {
           lines[0] + "\n" + lines[1] + "\n" + lines[2] + "\n",                     // no comment signature
           lines[0] + "\n" + lines[1] + "=\n" + lines[2] + "\n" + lines[3] + "\n",  // bad base64
           lines[0] + "\n" + lines[1] + "\ncomment: x\n" + lines[3] + "\n",         // not a trusted comment
           std::string("garbage"),
       }) {
    EXPECT_FALSE(parse_signature(bad)) << bad;
  }
  EXPECT_FALSE(parse_public_key("untrusted comment: x\nRWQAAAA=\n"));
  EXPECT_FALSE(parse_public_key(""));
  // Without an accepted key here, a parser that refused everything would pass the refusals above.
  EXPECT_TRUE(parse_public_key(key.public_key_text()));
}

TEST(SignatureCheck, TheShippedKeyIsAValidPublicKey) {
  auto key = parse_public_key(default_updater_settings().public_key);
  EXPECT_TRUE(key) << key.error().message;
}

}  // namespace
}  // namespace ostrel::desktop::updater
