// The page's updater operations end to end: loopback update endpoints, releases signed by the
// signing tool with a throw-away key, and an installed copy that is either swapped or untouched.
#include "updater/operations.h"

#include <gtest/gtest.h>

#include "updater_fixtures.h"

namespace ostrel::desktop::updater {
namespace {

namespace fs = std::filesystem;
using commands::Json;
using test::ReleaseServer;
using test::snapshot;

const Json kChannel = Json{{"headers", {{"X-Ostrel-Update-Channel", "beta"}}}};

// `signature` carries the whole text of a signature file. Tests that stop at "check" pass a dummy
// such as "sig", which works because the signature is only verified during "download_and_install".
std::string manifest_json(const std::string& url, const std::string& signature, const std::string& version = "0.2.0") {
  return Json{{"version", version},
              {"date", "2026-12-01T10:00:00Z"},
              {"notes", "Faster history."},
              {"url", url},
              {"signature", signature}}
      .dump();
}

// The result refers into `a` or to the static placeholder. Callers pass a temporary answer, so
// they must use or copy the value within the same full expression. On a failure the placeholder
// string keeps a comparison with the expected value from passing by accident.
const Json& value_of(const commands::Answer& a) {
  static const Json none = "<error>";
  if (auto* f = std::get_if<commands::Failure>(&a)) ADD_FAILURE() << "error: " << f->code << " " << f->message;
  auto* j = std::get_if<Json>(&a);
  return j ? *j : none;
}

// The failure's text; every failure carries a code.
std::string error_of(const commands::Answer& a) {
  if (auto* f = std::get_if<commands::Failure>(&a)) {
    EXPECT_FALSE(f->code.empty()) << f->message;
    return f->message;
  }
  // The failure is recorded without stopping the test; the empty string returned next then fails
  // the caller's search for an error text too.
  ADD_FAILURE() << "no error: " << std::get<Json>(a).dump();
  return {};
}

// An installed copy of 0.1.0 in a temporary folder, two endpoints and a release of 0.2.0.
class UpdaterFixture : public ::testing::Test {
 protected:
  // Both trees have the same layout and differ in the version written into each program, so a
  // snapshot tells an old copy from a new one.
  void SetUp() override {
    test::make_copy(copy_, "0.1.0");
    test::make_copy(dir_.path / "release", "0.2.0");
    archive_ = test::tar_folder(dir_.path / "release");
  }

  // The version and architecture set here produce the path in test::kCheckPath; changing either
  // one without the other makes the servers answer 404. The version comes from these settings and
  // not from the files in the copy.
  UpdaterSettings settings(std::vector<std::string> endpoints) const {
    UpdaterSettings s;
    s.endpoints = std::move(endpoints);
    s.public_key = key_.public_key_text();
    s.current_version = "0.1.0";
    s.arch = "x86_64";
    // The loopback servers speak plain HTTP, so without this flag the checks would be refused
    // before a request is sent.
    s.allow_plain_http = true;
    s.installed_copy = copy_;
    return s;
  }

  // Serves `archive` with `signature` from endpoint 1 and checks, so an install can follow.
  void offer(const std::string& archive, const std::string& signature) {
    first_.answer("/release.tar", 200, archive, "application/x-tar");
    first_.answer(test::kCheckPath, 200, manifest_json(first_.url("/release.tar"), signature));
    // The check is what makes the update pending, and "download_and_install" works on that pending
    // update. A bad signature does not matter yet at this point, so refused releases can be
    // offered the same way.
    ASSERT_EQ(value_of(ops_.run("check", kChannel, sink_)).value("version", ""), "0.2.0");
  }

  // The parent holds only the copy and the release source: no staging folder is left behind.
  std::vector<std::string> parent_entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_.path)) names.push_back(e.path().filename().string());
    // Directory iteration has no defined order. Sorted by byte value, "Ostrel" comes before
    // "release", which is the order the tests compare with.
    std::sort(names.begin(), names.end());
    return names;
  }

  ostrel::testing::TempDir dir_;
  fs::path copy_ = dir_.path / "Ostrel";
  std::string archive_;
  test::SigningKey key_;
  ReleaseServer first_, second_;
  test::RecordingSink sink_;
  // Must stay the last member: its initializer calls settings(), which reads key_ and copy_, and
  // needs the ports both servers received in their constructors. Members are built in declaration
  // order, and this one is destroyed before the servers stop.
  UpdaterOperations ops_{settings({first_.endpoint(), second_.endpoint()})};
};

// Status 204 counts as a valid answer meaning "no update", unlike an error status, so the search
// through the endpoints ends there and the page gets null.
TEST_F(UpdaterFixture, CheckAnswersNoUpdateFor204WithoutAskingTheSecondEndpoint) {
  first_.answer(test::kCheckPath, 204);
  EXPECT_EQ(value_of(ops_.run("check", kChannel, sink_)), Json(nullptr));
  auto seen = first_.seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].path, "/v1/desktop/linux/x86_64/0.1.0");
  EXPECT_EQ(seen[0].channel, "beta");
  EXPECT_TRUE(second_.seen().empty());
}

TEST_F(UpdaterFixture, CheckSkipsAFailingEndpointForTheNext) {
  second_.answer(test::kCheckPath, 200, manifest_json(second_.url("/r.tar"), "sig"));
  for (const char* failure : {"500", "unreachable"}) {
    SCOPED_TRACE(failure);
    std::vector<std::string> endpoints{first_.endpoint(), second_.endpoint()};
    if (std::string(failure) == "500") {
      first_.answer(test::kCheckPath, 500, "{}");
    } else {
      // Relies on nothing listening on port 1, so the connection itself fails, whereas the other
      // turn gets an HTTP reply with an error status.
      endpoints[0] = "http://127.0.0.1:1/v1/desktop";
    }
    UpdaterOperations ops(settings(endpoints));
    Json reply = value_of(ops.run("check", kChannel, sink_));
    // The page sees the manifest's "notes" as "body" and gets the running version added. The exact
    // comparison also proves that the url and signature are not passed on to it.
    EXPECT_EQ(reply, (Json{{"version", "0.2.0"},
                           {"currentVersion", "0.1.0"},
                           {"date", "2026-12-01T10:00:00Z"},
                           {"body", "Faster history."}}));
  }
  // One request for each of the two turns: the second endpoint is asked once after either kind of
  // failure.
  EXPECT_EQ(second_.seen().size(), 2u);
  EXPECT_EQ(second_.seen()[0].channel, "beta");
}

// The combined error has to keep the reason of both endpoints, not just of the last one tried.
TEST_F(UpdaterFixture, CheckFailsWhenEveryEndpointFails) {
  first_.answer(test::kCheckPath, 500);
  second_.answer(test::kCheckPath, 404);
  std::string error = error_of(ops_.run("check", kChannel, sink_));
  EXPECT_NE(error.find("no update endpoint answered"), std::string::npos) << error;
  EXPECT_NE(error.find("status 500"), std::string::npos) << error;
  EXPECT_NE(error.find("status 404"), std::string::npos) << error;
}

TEST_F(UpdaterFixture, PlainHttpIsRefusedUnlessTheBuildAllowsIt) {
  first_.answer(test::kCheckPath, 200, manifest_json(first_.url("/r.tar"), "sig"));
  UpdaterSettings s = settings({first_.endpoint()});
  s.allow_plain_http = false;
  UpdaterOperations ops(s);
  std::string error = error_of(ops.run("check", kChannel, sink_));
  EXPECT_NE(error.find("no update endpoint answered"), std::string::npos) << error;
  // The endpoint had a valid manifest ready, so an empty request log shows that the refusal
  // happens before anything is sent.
  EXPECT_TRUE(first_.seen().empty());
}

TEST_F(UpdaterFixture, CheckOffersOnlyNewerVersions) {
  struct Case {
    const char* version;
    bool offered;
  };
  // Versions are ordered as in semantic versioning. 0.1.0-rc.1 is a pre-release and sorts below
  // the running 0.1.0, 0.1.1-beta.1 is still above it, and 0.1.0+build.7 equals it because build
  // metadata does not count.
  for (Case c : {Case{"0.1.0", false}, Case{"0.0.9", false}, Case{"0.1.0-rc.1", false}, Case{"0.1.1-beta.1", true},
                 Case{"1.0.0", true}, Case{"0.1.0+build.7", false}}) {
    SCOPED_TRACE(c.version);
    first_.answer(test::kCheckPath, 200, manifest_json(first_.url("/r.tar"), "sig", c.version));
    Json reply = value_of(ops_.run("check", kChannel, sink_));
    EXPECT_EQ(!reply.is_null(), c.offered) << reply.dump();
  }
}

TEST_F(UpdaterFixture, BadManifestsAreRefusedAndLeaveNothingToInstall) {
  offer(archive_, key_.sign(archive_));  // a pending update that a failed check must clear
  const auto before = snapshot(copy_);
  std::string sig = "sig";
  // The rows cover text that is not JSON, a top-level array, a missing url, a two-part version, a
  // file: url, a signature that is a number, a "platforms" member and a repeated "version" key.
  // The last is written as raw text because a Json object cannot hold the same key twice.
  for (const std::string& body : {
           std::string("not json"),
           std::string("[]"),
           Json{{"version", "0.2.0"}, {"signature", sig}}.dump(),
           Json{{"version", "0.2"}, {"url", "http://x/r.tar"}, {"signature", sig}}.dump(),
           Json{{"version", "0.2.0"}, {"url", "file:///etc/passwd"}, {"signature", sig}}.dump(),
           Json{{"version", "0.2.0"}, {"url", "http://x/r.tar"}, {"signature", 5}}.dump(),
           Json{{"version", "0.2.0"}, {"url", "http://x/r.tar"}, {"signature", sig}, {"platforms", {}}}.dump(),
           std::string(R"({"version":"0.2.0","version":"0.3.0","url":"http://x/r","signature":"s"})"),
       }) {
    SCOPED_TRACE(body);
    first_.answer(test::kCheckPath, 200, body);
    std::string error = error_of(ops_.run("check", kChannel, sink_));
    EXPECT_TRUE(error.starts_with("invalid update manifest")) << error;
    // In the first turn this proves that the release offered above was dropped; in the later turns
    // it proves that the bad manifest itself did not become pending.
    EXPECT_NE(error_of(ops_.run("download_and_install", kChannel, sink_)).find("no update to install"),
              std::string::npos);
  }
  EXPECT_EQ(snapshot(copy_), before);
}

TEST_F(UpdaterFixture, InstallsReleasesSignedInEitherFormAndReportsProgress) {
  for (bool legacy : {false, true}) {
    SCOPED_TRACE(legacy ? "legacy" : "prehashed");
    // The previous turn left the copy at 0.2.0, so it is rebuilt to make the second install change
    // something again. The check still offers 0.2.0, as the current version is fixed in the
    // settings.
    fs::remove_all(copy_);
    test::make_copy(copy_, "0.1.0");
    sink_.events.clear();
    std::string signature = key_.sign(archive_, legacy);
    ASSERT_TRUE(key_.tool_verifies(archive_, signature));
    offer(archive_, signature);
    EXPECT_EQ(value_of(ops_.run("download_and_install", kChannel, sink_)), (Json{{"version", "0.2.0"}}));
    // The snapshots compare modes, contents and link targets, so a lost executable bit or a link
    // unpacked as a file fails here too.
    EXPECT_EQ(snapshot(copy_), snapshot(dir_.path / "release"));
    EXPECT_EQ(parent_entries(), (std::vector<std::string>{"Ostrel", "release"}));

    // At least "started", one "progress" and "finished". How many chunks arrive depends on the
    // transfer, so the test adds up their lengths instead of counting them.
    ASSERT_GE(sink_.events.size(), 3u);
    std::uint64_t received = 0;
    for (const auto& [name, payload] : sink_.events) {
      EXPECT_EQ(name, "updater:progress");
      if (payload["event"] == "progress") received += payload["chunkLength"].get<std::uint64_t>();
    }
    EXPECT_EQ(sink_.events.front().second, (Json{{"event", "started"}, {"contentLength", archive_.size()}}));
    EXPECT_EQ(sink_.events.back().second, (Json{{"event", "finished"}}));
    EXPECT_EQ(received, archive_.size());
    // The update is used up.
    EXPECT_NE(error_of(ops_.run("download_and_install", kChannel, sink_)).find("no update to install"),
              std::string::npos);
  }
}

// Release servers hand downloads to a storage host: the redirect is followed, but the page's
// headers (which may hold a credential) stay with the host they were meant for.
TEST_F(UpdaterFixture, ADownloadRedirectedToAnotherHostArrivesWithoutThePagesHeaders) {
  offer(archive_, key_.sign(archive_));
  second_.answer("/stored.tar", 200, archive_, "application/x-tar");
  const std::string stored = second_.url("/stored.tar");
  // Replaces the route only after offer() has checked, so the manifest still names the first
  // server. The target is captured by value because the handler runs later on the server's thread.
  first_.route("/release.tar", [stored](const httplib::Request&, httplib::Response& res) { res.set_redirect(stored); });
  sink_.events.clear();
  EXPECT_EQ(value_of(ops_.run("download_and_install", kChannel, sink_)), (Json{{"version", "0.2.0"}}));
  EXPECT_EQ(snapshot(copy_), snapshot(dir_.path / "release"));
  ASSERT_FALSE(sink_.events.empty());
  EXPECT_EQ(sink_.events.front().second, (Json{{"event", "started"}, {"contentLength", archive_.size()}}));
  auto first = first_.seen();
  ASSERT_FALSE(first.empty());
  // The log starts with the check request, so the download is the last entry.
  EXPECT_EQ(first.back().path, "/release.tar");
  EXPECT_EQ(first.back().channel, "beta");
  auto stored_seen = second_.seen();
  // The first endpoint answered the check, so the second server sees the redirected download and
  // nothing else. It differs from the first only in its port, and that already counts as another
  // host.
  ASSERT_EQ(stored_seen.size(), 1u);
  EXPECT_EQ(stored_seen[0].channel, "<none>");
}

TEST_F(UpdaterFixture, RefusedUpdatesLeaveTheCopyUntouched) {
  test::SigningKey stranger;
  std::string altered = archive_;
  // One flipped bit keeps the length, so the download completes and the refusal has to come from
  // the signature.
  altered[700] ^= 1;
  // From the copy's folder, "sidecars/.." is the folder itself and the next ".." its parent, so
  // the entry would land beside the copy, where the loop looks for "evil".
  std::string traversal = test::copy_archive_with(test::ustar_entry("sidecars/../../evil", '0', "x"));
  // Seen from "sidecars", the first ".." is the copy, the second its parent and the third lies
  // above that, so the link leaves the copy.
  std::string link_out = test::copy_archive_with(test::ustar_entry("sidecars/l", '2', {}, "../../.."));
  std::string no_sidecars = test::ustar_entry("ostrel-app", '0', "app", {}, 0755) + test::ustar_end();
  struct Case {
    const char* name;
    std::string served;     // what the server sends
    std::string signed_as;  // what the signature covers
    std::string signature;
    // False marks rows that the signature check must stop. True marks archives that are correctly
    // signed, so their refusal has to come from inspecting the entries or the unpacked tree.
    bool tool_accepts;  // the signing tool's verdict on served bytes and signature
    const char* error;
  };
  std::vector<Case> cases = {
      {"foreign signature", archive_, archive_, stranger.sign(archive_), false, "different key"},
      {"altered bytes", altered, archive_, key_.sign(archive_), false, "does not match"},
      {"edited comment", archive_, archive_, test::with_trusted_comment(key_.sign(archive_), "ostrel 9.0.0"), false,
       "trusted comment"},
      {"traversal", traversal, traversal, key_.sign(traversal), true, "leaves the folder"},
      {"link out", link_out, link_out, key_.sign(link_out), true, "points outside"},
      {"not a copy", no_sidecars, no_sidecars, key_.sign(no_sidecars), true, "no folder \"sidecars\""},
  };
  const auto before = snapshot(copy_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(key_.tool_verifies(c.served, c.signature), c.tool_accepts);
    offer(c.served, c.signature);
    std::string error = error_of(ops_.run("download_and_install", kChannel, sink_));
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    EXPECT_EQ(snapshot(copy_), before);
    EXPECT_EQ(parent_entries(), (std::vector<std::string>{"Ostrel", "release"}));
    EXPECT_FALSE(fs::exists(dir_.path / "evil"));
  }
}

TEST_F(UpdaterFixture, TruncatedDownloadIsRefused) {
  std::string signature = key_.sign(archive_);
  offer(archive_, signature);
  // Swaps only the download route after the check. The manifest and its signature stay valid,
  // which leaves the incomplete transfer as the sole reason to refuse.
  first_.answer_truncated("/release.tar", archive_);
  const auto before = snapshot(copy_);
  std::string error = error_of(ops_.run("download_and_install", kChannel, sink_));
  EXPECT_NE(error.find("update download failed"), std::string::npos) << error;
  EXPECT_EQ(snapshot(copy_), before);
  EXPECT_EQ(parent_entries(), (std::vector<std::string>{"Ostrel", "release"}));
}

TEST_F(UpdaterFixture, BuildTreeIsRefusedAfterVerificationWithNothingChanged) {
  // The marker file lies in the copy's parent folder, not in the copy itself.
  test::write_whole(dir_.path / "CMakeCache.txt", "# a build tree\n");
  // Covers the whole parent folder, so leftovers beside the copy would show up as well. Signing
  // does not disturb it, because the key works in a temporary folder of its own.
  const auto before = snapshot(dir_.path);
  // A bad signature is what the user hears about first: verification comes before the refusal.
  offer(archive_, test::with_trusted_comment(key_.sign(archive_), "edited"));
  EXPECT_NE(error_of(ops_.run("download_and_install", kChannel, sink_)).find("trusted comment"), std::string::npos);
  offer(archive_, key_.sign(archive_));
  std::string error = error_of(ops_.run("download_and_install", kChannel, sink_));
  EXPECT_NE(error.find("build tree"), std::string::npos) << error;
  EXPECT_EQ(snapshot(dir_.path), before);
}

TEST_F(UpdaterFixture, RefusesBadArgumentsAndOtherOperations) {
  struct Case {
    std::string operation;
    Json args;
    const char* error;
  };
  // The header value with "\r\n" would add a second header line if it were sent as it stands. The
  // last row is well formed and fails only because no check came before it.
  for (const Case& c : {
           Case{"install", Json::object(), "not allowed"},
           Case{"check", Json::array(), "must be an object"},
           Case{"check", Json{{"headers", "x"}}, "\"headers\" must be an object"},
           Case{"check", Json{{"headers", {{"X-Ostrel-Update-Channel", "beta\r\nX-Evil: 1"}}}}, "not a valid header"},
           Case{"check", Json{{"headers", {{"X-Ostrel-Update-Channel", 3}}}}, "must be a string"},
           Case{"check", Json{{"timeout", -5}}, "positive number"},
           Case{"download_and_install", Json::object(), "no update to install"},
       }) {
    SCOPED_TRACE(c.operation + " " + c.args.dump());
    std::string error = error_of(ops_.run(c.operation, c.args, sink_));
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
  // No row may cause a request: arguments are checked before an endpoint is contacted.
  EXPECT_TRUE(first_.seen().empty());
}

TEST(UpdaterEndpoints, AddTheTargetArchitectureAndVersion) {
  UpdaterSettings s = default_updater_settings();
  ASSERT_FALSE(s.endpoints.empty());
  EXPECT_TRUE(s.endpoints.front().starts_with("https://"));
  EXPECT_EQ(s.current_version, "0.1.0");
  std::string url = endpoint_url(s.endpoints.front(), s);
  EXPECT_TRUE(url.ends_with("/linux/" + s.arch + "/0.1.0")) << url;
  EXPECT_NE(url.find("/v1/"), std::string::npos);
  // The loopback endpoint comes second, and only in builds that allow plain HTTP; it follows the
  // port it is given.
  for (std::size_t i = 0; i < s.endpoints.size(); ++i)
    EXPECT_EQ(s.endpoints[i] == "http://127.0.0.1:14550/v1/desktop", i == 1 && s.allow_plain_http) << s.endpoints[i];
  EXPECT_EQ(s.endpoints.size(), s.allow_plain_http ? 2u : 1u);
  UpdaterSettings moved = default_updater_settings(40123);
  EXPECT_EQ(moved.allow_plain_http, s.allow_plain_http);
  // Whether plain HTTP is allowed depends on the build, so the expected list is derived from the
  // flag and the test holds in both kinds of build.
  std::vector<std::string> want = {s.endpoints.front()};
  if (s.allow_plain_http) want.push_back("http://127.0.0.1:40123/v1/desktop");
  EXPECT_EQ(moved.endpoints, want);
}

TEST(UpdaterEndpoints, TheFeedPortSettingIsAPortOrRefused) {
  struct Case {
    const char* value;
    std::optional<std::uint16_t> port;  // none: refused
  };
  // Unset and empty both mean the default port. The refused rows include numbers that would wrap
  // in 16 bits, 65536 to 0 and 123456 to 57920, and a leading space or minus sign, which lenient
  // number parsers accept.
  for (const Case& c : {Case{nullptr, 14550}, Case{"", 14550}, Case{"40123", 40123}, Case{"65535", 65535}, Case{"1", 1},
                        Case{"0", std::nullopt}, Case{"65536", std::nullopt}, Case{"x1", std::nullopt},
                        Case{" 4000", std::nullopt}, Case{"-1", std::nullopt}, Case{"123456", std::nullopt}}) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    auto port = loopback_feed_port(c.value);
    if (c.port) {
      ASSERT_TRUE(port) << port.error().message;
      EXPECT_EQ(*port, *c.port);
    } else {
      ASSERT_FALSE(port);
      // The message quotes the value as given. The null row has an expected port, so `c.value`
      // points to text in this branch.
      EXPECT_EQ(port.error().message,
                std::string("OSTREL_DEV_UPDATE_PORT must be a port from 1 to 65535, not \"") + c.value + "\"");
    }
  }
}

}  // namespace
}  // namespace ostrel::desktop::updater
