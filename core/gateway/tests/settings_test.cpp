// The telemetry preference file and the trust settings file: reading, normalising, writing.
#include <gtest/gtest.h>

#include <fstream>

#include "harness.h"
#include "ostrel/common/atomic_file.h"
#include "telemetry.h"
#include "trust.h"

namespace ostrel::gateway::test {
namespace {

// Checks how two settings files are read from disk and how one of them is written, using temporary
// directories. The telemetry record treats whatever it cannot accept as off, and its setter
// returns an error text or nothing. Trust settings have two levels of strictness: a wrong type or
// shape discards the whole file, while a well-formed pin with an unusable host or digest is
// dropped alone. The helper here writes in binary mode, so the bytes on disk are exactly those of
// the test.
void write(const std::filesystem::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

TEST(Telemetry, LoadingFallsBackToOffForAnythingButAValidRecord) {
  struct Case {
    const char* name;
    std::optional<std::string> content;  // nullopt: no file
    bool enabled;
  };
  std::vector<Case> cases = {
      {"no file", std::nullopt, false},
      {"on", R"({"enabled": true})", true},
      {"on with another key", R"({"other": [1], "enabled": true})", true},
      {"white space around", " \n{\"enabled\":true}\n ", true},
      {"empty file", "", false},
      {"empty object", "{}", false},
      {"text value", R"({"enabled": "true"})", false},
      {"number value", R"({"enabled": 1})", false},
      {"given twice", R"({"enabled": true, "enabled": true})", false},
      {"trailing text", R"({"enabled": true} x)", false},
      {"not an object", "[true]", false},
  };
  // A fresh directory per case keeps the file of one case from being found by the next, which
  // matters most for the case without a file.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    auto file = dir.path / "telemetry.json";
    if (c.content) write(file, *c.content);
    EXPECT_EQ(TelemetryStore::load(file).enabled(), c.enabled);
  }
  TempDir dir;
  // A directory at the path exists but cannot be read as a record; loading must still return a
  // store that is off instead of failing.
  std::filesystem::create_directory(dir.path / "telemetry.json");  // unreadable as a file
  EXPECT_FALSE(TelemetryStore::load(dir.path / "telemetry.json").enabled());
}

TEST(Telemetry, SettingWritesThePrettyRecordAndCopiesShareIt) {
  TempDir dir;
  auto file = dir.path / "run" / "telemetry.json";  // folder made on first write
  TelemetryStore store = TelemetryStore::load(file);
  TelemetryStore copy = store;
  // set_enabled returns an optional error, so false here means that the write succeeded. The
  // change made through store is then visible in copy, as the two share one state.
  EXPECT_FALSE(store.set_enabled(true));
  EXPECT_TRUE(copy.enabled());
  EXPECT_EQ(read_file(file).value_or(""), "{\n  \"enabled\": true\n}");
  // The 21 bytes are 2 for the brace and its newline, 17 for the indented field, 1 for the second
  // newline and 1 for the closing brace; no newline follows at the end.
  EXPECT_EQ(read_file(file)->size(), 21u);
  EXPECT_FALSE(copy.set_enabled(false));
  EXPECT_EQ(read_file(file).value_or(""), "{\n  \"enabled\": false\n}");
  std::filesystem::remove(file);
  EXPECT_FALSE(store.set_enabled(false));  // unchanged value still writes the file
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_FALSE(TelemetryStore::load(file).enabled());
}

TEST(Telemetry, FailedWritesNameTheStepAndKeepTheNewValue) {
  TempDir dir;
  // A regular file in the middle of the path makes creating the folder fail, even for a user with
  // full permissions. The new value still holds in memory, so the choice applies until the store
  // is gone.
  write(dir.path / "blocker", "a file where the folder should be");
  TelemetryStore no_folder = TelemetryStore::load(dir.path / "blocker" / "run" / "telemetry.json");
  EXPECT_EQ(no_folder.set_enabled(true).value_or(""), "creating telemetry directory " + (dir.path / "blocker" / "run").string());
  EXPECT_TRUE(no_folder.enabled());

  // Here the parent folder exists and the first step passes, so the error has to name the writing
  // step and the file instead.
  std::filesystem::create_directories(dir.path / "run" / "telemetry.json");  // a folder at the file's place
  TelemetryStore no_file = TelemetryStore::load(dir.path / "run" / "telemetry.json");
  EXPECT_EQ(no_file.set_enabled(true).value_or(""), "writing telemetry file " + (dir.path / "run" / "telemetry.json").string());
  EXPECT_TRUE(no_file.enabled());
}

// A SHA-256 digest as 64 hex digits. Pins may give it in lower case, but loading turns it into the
// upper case form below.
const std::string kDigest = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
const std::string kDigestUpper = "0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF";

// Turns "0123" into "01:23", the form in which fingerprints are often shown; the first pair gets
// no colon in front.
std::string colon_pairs(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i < hex.size(); i += 2) out += (i ? ":" : "") + hex.substr(i, 2);
  return out;
}

TEST(TrustSettingsFile, WholeFileIsRejectedOnAnyTypeOrShapeError) {
  const std::string pin = R"({"host":"h","sha256":")" + kDigest + R"("})";
  struct Case {
    const char* name;
    std::string text;
  };
  std::vector<Case> rejected = {
      {"empty", ""},
      {"truncated", R"({"pinned_certs": [)"},
      {"trailing text", "{} {}"},
      {"not utf-8", std::string("{\"proxy_url\": \"\xff\"}")},
      {"port too large", R"({"pinned_certs":[{"host":"h","port":70000,"sha256":")" + kDigest + R"("}]})"},
      {"negative port", R"({"pinned_certs":[{"host":"h","port":-1,"sha256":")" + kDigest + R"("}]})"},
      {"fractional port", R"({"pinned_certs":[{"host":"h","port":443.5,"sha256":")" + kDigest + R"("}]})"},
      {"port as text", R"({"pinned_certs":[{"host":"h","port":"443","sha256":")" + kDigest + R"("}]})"},
      {"pin without sha256", R"({"pinned_certs":[{"host":"h"}]})"},
      {"pin without host", R"({"pinned_certs":[{"sha256":")" + kDigest + R"("}]})"},
      {"null flag", R"({"use_system_ca": null})"},
      {"null pin list", R"({"pinned_certs": null})"},
      {"flag as text", R"({"disable_cert_validation": "yes"})"},
      {"known key twice", R"({"use_system_ca": true, "use_system_ca": false})"},
      {"pin key twice", R"({"pinned_certs":[{"host":"h","host":"g","sha256":")" + kDigest + R"("}]})"},
  };
  for (const Case& c : rejected) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(parse_trust_settings(c.text).has_value());
  }
  EXPECT_TRUE(parse_trust_settings("{}").has_value());
  // Repeating a key is an error only for keys the settings know; an unknown key may appear twice
  // and is ignored.
  EXPECT_TRUE(parse_trust_settings(R"({"unknown": 1, "unknown": 2, "pinned_certs": [)" + pin + "]}").has_value());
}

TEST(TrustSettingsFile, LoadingTrimsAndNormalisesPins) {
  TempDir dir;
  auto file = dir.path / "trust.json";
  // Five of the twelve pins survive. Port 0 or no port becomes 443. Digests of 63 or 65 digits, or
  // with other characters such as "-" or "x", are dropped, as are hosts with nothing left after
  // trimming spaces, quotes and slashes. Quotes are removed after the outer spaces, so the spaces
  // inside them stay.
  write(file, R"({
    "ca_bundle_path": "   ", "proxy_url": null, "use_system_proxy": true,
    "pinned_certs": [
      {"host": "Git.Example.COM/", "sha256": ")" + colon_pairs(kDigest) + R"("},
      {"host": "a", "port": 0, "sha256": ")" + kDigest + R"("},
      {"host": "b", "port": 8443, "sha256": ")" + kDigest.substr(1) + R"("},
      {"host": "c", "port": 8443, "sha256": ")" + kDigest + R"(0"},
      {"host": "d", "sha256": ")" + kDigest.substr(0, 62) + R"(-0"},
      {"host": "e", "sha256": "0x)" + kDigest.substr(2) + R"("},
      {"host": "\"\"", "sha256": ")" + kDigest + R"("},
      {"host": "//", "sha256": ")" + kDigest + R"("},
      {"host": " \t ", "sha256": ")" + kDigest + R"("},
      {"host": "\" spaced \"", "port": 8443, "sha256": ")" + kDigest + R"(", "extra": true},
      {"host": "https://x.example/", "sha256": ")" + kDigest + R"("},
      {"host": "a", "port": 443, "sha256": ")" + kDigest + R"("}
    ]})");
  TrustSettings s = load_trust_settings(file);
  // A path of blanks and a null proxy both count as not set. Null is allowed for these texts, but
  // not for flags or the pin list, where it rejects the file.
  EXPECT_FALSE(s.ca_bundle_path);
  EXPECT_FALSE(s.proxy_url);
  EXPECT_TRUE(s.use_system_proxy);
  std::vector<std::tuple<std::string, int>> got;
  for (const auto& p : s.pinned_certs) {
    got.emplace_back(p.host, p.port);
    EXPECT_EQ(p.sha256, kDigestUpper);
  }
  // The order of the file is kept and equal pins are not merged: "a" appears twice, once from port
  // 0 and once from 443.
  std::vector<std::tuple<std::string, int>> want = {
      {"git.example.com", 443}, {"a", 443}, {" spaced ", 8443}, {"https://x.example", 443}, {"a", 443}};
  EXPECT_EQ(got, want);

  // A pin without a digest is a shape error, so loading falls back to settings without pins, the
  // same outcome as for a file that does not exist.
  write(file, "{\"pinned_certs\": [{\"host\": \"a\"}]}");
  EXPECT_TRUE(load_trust_settings(file).pinned_certs.empty());
  EXPECT_TRUE(load_trust_settings(dir.path / "missing.json").pinned_certs.empty());
}

TEST(TrustSettingsFile, WildcardPinsCoverTheDomainAndHostsBelowIt) {
  EXPECT_TRUE(pin_host_covers("*.example.com", "example.com"));
  EXPECT_TRUE(pin_host_covers("*.example.com", "a.b.example.com"));
  // The text ends in "example.com", but no dot stands before it, so a plain suffix comparison
  // would wrongly match. Without the "*." a pin covers only the exact host.
  EXPECT_FALSE(pin_host_covers("*.example.com", "badexample.com"));
  EXPECT_TRUE(pin_host_covers("example.com", "example.com"));
  EXPECT_FALSE(pin_host_covers("example.com", "a.example.com"));
}

}  // namespace
}  // namespace ostrel::gateway::test
