// The trust settings file through the harness: what the commands write is what the shared
// reader of the git service and the gateway reads, pins normalised, a bad pin refused.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "ostrel/formats/trust.h"
#include "support/session.h"
#include "support/support.h"

namespace ostrel::desktop::test {
namespace {

namespace fs = std::filesystem;
using commands::Json;
using ::testing::HasSubstr;

// Settings are saved and read back through the two trust commands, and the file between them is
// checked for mode, layout and exact bytes. The same text also goes straight to
// parse_trust_settings, so the commands and the shared parser cannot drift apart unnoticed. The
// tests use one path under the session's run directory and some leave a file there, which is why
// those that need a known start remove or overwrite it first. The refusal tests all compare the
// file before and after the call.
class TrustSettings : public SessionSuite {
 protected:
  fs::path file() const { return session->stack().run / "security" / "trust.json"; }
};

// 64 upper-case hex digits, the length of a SHA-256 digest and the form in which pins are stored.
const std::string kDigest = "AB12CD34EF56AB12CD34EF56AB12CD34EF56AB12CD34EF56AB12CD34EF56AB12";

// Turns AB12 into ab:12, the colon form many certificate tools print. It reads two digits a step,
// so the length must be even.
std::string colon_pairs_lower(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    if (i) out += ':';
    out += static_cast<char>(std::tolower(hex[i]));
    out += static_cast<char>(std::tolower(hex[i + 1]));
  }
  return out;
}

TEST_F(TrustSettings, DefaultsWithoutAFileThenWrittenPinsReadBackNormalised) {
  Session& s = *session;
  // The defaults show only when no file exists, and another test may have left one.
  fs::remove(file());
  Reply first = s.call("rpc_security_get_trust", Json::object());
  ASSERT_TRUE(first.ok()) << *first.error;
  // The comparison is on the dumped text, so the order of the keys is part of what is held fixed.
  EXPECT_EQ(first.result.dump(), R"({"ca_bundle_path":null,"use_system_ca":true,"proxy_url":null,)"
                                 R"("use_system_proxy":true,"disable_cert_validation":false,"pinned_certs":[]})");
  EXPECT_TRUE(fs::is_directory(file().parent_path()));

  struct Case {
    Json pin;
    Json stored;
  };
  // Each pin is paired with its stored form. The first loses outer spaces, capitals and the
  // trailing slash of its host, its port 0 becomes 443, and its digest loses the colons and
  // returns to upper case. The second loses the quotes around the host but keeps the wildcard and
  // its own port. The third has no port at all and also gets 443.
  const Case cases[] = {
      {{{"host", " Git.Example.COM/ "}, {"port", 0}, {"sha256", colon_pairs_lower(kDigest)}},
       {{"host", "git.example.com"}, {"port", 443}, {"sha256", kDigest}}},
      {{{"host", "\"*.Corp.Example\""}, {"port", 8443}, {"sha256", " " + kDigest + "\n"}},
       {{"host", "*.corp.example"}, {"port", 8443}, {"sha256", kDigest}}},
      {{{"host", "plain.example"}, {"sha256", kDigest}},
       {{"host", "plain.example"}, {"port", 443}, {"sha256", kDigest}}},
  };
  Json pins = Json::array(), expected = Json::array();
  for (const auto& c : cases) {
    pins.push_back(c.pin);
    expected.push_back(c.stored);
  }
  // The blank path, the unknown future_key and the absent use_system_proxy must not make the save
  // fail.
  Json config = {{"ca_bundle_path", "   "},
                 {"proxy_url", "http://user:pw@127.0.0.1:3128"},
                 {"use_system_ca", false},
                 {"pinned_certs", pins},
                 {"future_key", 1}};
  Reply set = s.call("rpc_security_set_trust", Json{{"config", config}});
  ASSERT_TRUE(set.ok()) << *set.error;
  EXPECT_TRUE(set.result.is_null());

  // Mode 0600: the proxy URL may carry a password.
  struct stat st {};
  ASSERT_EQ(::stat(file().c_str(), &st), 0);
  // The mask leaves only the permission bits, as st_mode also holds the file type.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::string text = read_file(file());
  EXPECT_NE(text.back(), '\n');
  EXPECT_THAT(text, HasSubstr("\n  \"ca_bundle_path\": \"   \",\n"));  // kept as given, cleaned on reading

  Reply back = s.call("rpc_security_get_trust", Json::object());
  ASSERT_TRUE(back.ok());
  EXPECT_TRUE(back.result["ca_bundle_path"].is_null());
  EXPECT_EQ(back.result["use_system_ca"], false);
  EXPECT_EQ(back.result["use_system_proxy"], true);  // left out: the default
  EXPECT_EQ(back.result["pinned_certs"], expected);

  // The readers of the git service (defaults on) and the gateway parse the same text.
  for (bool system_default : {true, false}) {
    // The rules supply the values for switches absent from the text. The pins and the proxy must
    // come out the same whichever default is in force.
    ostrel::formats::TrustFileRules rules;
    rules.use_system_ca = rules.use_system_proxy = system_default;
    auto parsed = ostrel::formats::parse_trust_settings(text, rules);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->proxy_url, "http://user:pw@127.0.0.1:3128");
    ASSERT_EQ(parsed->pinned_certs.size(), 3u);
    EXPECT_EQ(parsed->pinned_certs[1].host, "*.corp.example");
    // The wildcard host must still work as a pattern after normalising: *.corp.example covers
    // git.corp.example.
    EXPECT_TRUE(ostrel::formats::pin_host_covers(parsed->pinned_certs[1].host, "git.corp.example"));
  }

  // Saving what was read writes the same file again.
  Reply again = s.call("rpc_security_set_trust", Json{{"config", back.result}});
  ASSERT_TRUE(again.ok());
  Reply twice = s.call("rpc_security_set_trust", Json{{"config", back.result}});
  ASSERT_TRUE(twice.ok());
  // The bytes compared are those of repeated saves of one value. The very first text is no
  // yardstick, since its blank ca_bundle_path came back as null.
  std::string once = read_file(file());
  ASSERT_TRUE(s.call("rpc_security_set_trust", Json{{"config", back.result}}).ok());
  EXPECT_EQ(read_file(file()), once);
}

TEST_F(TrustSettings, ABadPinOrArgumentRefusesTheSaveAndLeavesTheFile) {
  Session& s = *session;
  fs::remove(file());  // an unreadable file left by another case would refuse every save
  // A good save comes first, so that there are real contents for the refused ones to leave alone.
  ASSERT_TRUE(s.call("rpc_security_set_trust", Json{{"config", {{"proxy_url", "http://127.0.0.1:1"}}}}).ok());
  std::string before = read_file(file());
  struct Case {
    Json args;
    std::string expected;
  };
  // In order: a digest of 63 digits, one of 64 with a G that is not hex, a host that is empty once
  // cleaned, a pin without a digest, a port above 65535, text for a boolean, and no config at all.
  // The first three have the right shape and fail as pins; the others fail as arguments and name
  // the command.
  const Case cases[] = {
      {Json{{"config", {{"pinned_certs", {{{"host", "a.example"}, {"sha256", kDigest.substr(1)}}}}}}},
       "Invalid certificate pin for host a.example: "},
      {Json{{"config", {{"pinned_certs", {{{"host", "a.example"}, {"sha256", kDigest.substr(1) + "G"}}}}}}},
       "Invalid certificate pin for host a.example: "},
      {Json{{"config", {{"pinned_certs", {{{"host", " / "}, {"sha256", kDigest}}}}}}},
       "Invalid certificate pin for host"},
      {Json{{"config", {{"pinned_certs", {{{"host", "a.example"}}}}}}},
       "invalid args `config` for command `rpc_security_set_trust`: missing field `sha256`"},
      {Json{{"config", {{"pinned_certs", {{{"host", "a"}, {"port", 70000}, {"sha256", kDigest}}}}}}},
       "invalid args `config` for command `rpc_security_set_trust`: invalid value: integer `70000`, expected u16"},
      {Json{{"config", {{"use_system_ca", "yes"}}}},
       "invalid args `config` for command `rpc_security_set_trust`: invalid type: string \"yes\", expected a boolean"},
      {Json::object(),
       "invalid args `config` for command `rpc_security_set_trust`: command rpc_security_set_trust missing required key config"},
  };
  for (const auto& c : cases) {
    Reply r = s.call("rpc_security_set_trust", c.args);
    ASSERT_FALSE(r.ok()) << c.args.dump();
    // Only the start is compared, because some expected texts stop before the detailed reason.
    EXPECT_THAT(*r.error, ::testing::StartsWith(c.expected)) << c.args.dump();
    EXPECT_EQ(read_file(file()), before);
  }
}

TEST_F(TrustSettings, AnUnreadableFileReadsAsTheDefaults) {
  Session& s = *session;
  // A pin without its digest, text that is not JSON, and null where a boolean belongs.
  for (const char* text :
       {R"({"proxy_url": "http://p", "pinned_certs": [{"host": "a"}]})", "{not json", R"({"use_system_ca": null})"}) {
    std::ofstream(file(), std::ios::trunc) << text;
    Reply r = s.call("rpc_security_get_trust", Json::object());
    ASSERT_TRUE(r.ok());
    // Reading is all or nothing: the first text has a usable proxy_url, but the broken pin beside
    // it makes that null too.
    EXPECT_TRUE(r.result["proxy_url"].is_null()) << text;
    EXPECT_EQ(r.result["use_system_ca"], true) << text;
  }
}

// A file that does not read as settings is shown as the defaults but never overwritten by them:
// the save is refused and the file, pins and all, stays byte for byte.
TEST_F(TrustSettings, ASaveOverAnUnreadableFileIsRefusedAndLeavesItUnchanged) {
  Session& s = *session;
  const std::string pin = R"({"host": "git.example", "port": 8443, "sha256": ")" + kDigest + R"("})";
  // Broken JSON, valid JSON with a wrong type, and a repeated key. The last element is wrapped in
  // std::string because a braced list in a range-for needs elements of one type.
  for (const std::string& text :
       {R"({"pinned_certs": [)" + pin + ",}", R"({"pinned_certs": [)" + pin + R"(], "use_system_ca": "no"})",
        std::string(R"({"proxy_url": "http://p", "proxy_url": "http://q"})")}) {
    std::ofstream(file(), std::ios::trunc | std::ios::binary) << text;
    Reply r = s.call("rpc_security_set_trust", Json{{"config", {{"proxy_url", "http://127.0.0.1:1"}}}});
    ASSERT_FALSE(r.ok()) << text;
    EXPECT_THAT(*r.error, HasSubstr("is not a valid settings file; it was left unchanged")) << text;
    EXPECT_EQ(read_file(file()), text);
  }
  // The same save succeeds once the file is gone, so the refusals came from the file and not from
  // the arguments.
  fs::remove(file());
  ASSERT_TRUE(s.call("rpc_security_set_trust", Json{{"config", {{"proxy_url", "http://127.0.0.1:1"}}}}).ok());
}

}  // namespace
}  // namespace ostrel::desktop::test
