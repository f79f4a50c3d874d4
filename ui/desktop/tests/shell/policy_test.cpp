// The page's policy as the view enforces it, on a small page of our own: hashed scripts run, an
// edited inline script and unlisted hosts are blocked, blob: images load.
#include <brotli/encode.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include "ostrel/common/testing/ports.h"
#include "shell/page_assets.h"
#include "shell_fixture.h"

namespace ostrel::desktop::test {
namespace {

// Builds a policy source for a script: the SHA-256 of its exact bytes in base64, within single
// quotes. A single changed character in the script gives another hash.
std::string policy_hash(const std::string& text) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
  // The 32 digest bytes become 44 characters and a terminating zero, which the string built below
  // relies on.
  unsigned char b64[64] = {};
  EVP_EncodeBlock(b64, digest, SHA256_DIGEST_LENGTH);
  return "'sha256-" + std::string(reinterpret_cast<char*>(b64)) + "'";
}

// A table built the way the generator builds one, owning its storage.
struct FixtureTable {
  std::vector<assets::AssetEntry> entries;
  std::vector<unsigned char> data;
  // The string views in the other members point into these strings. Short strings keep their
  // characters inside the object, so growth of this vector would leave those views dangling;
  // reserve room before the first add.
  std::vector<std::string> texts;  // keys, types and hashes live here
  std::vector<std::string_view> scripts;
  std::vector<assets::PageHash> pages;
  std::string policy;

  void add(std::string key, std::string type, const std::string& body) {
    std::vector<unsigned char> out(BrotliEncoderMaxCompressedSize(body.size()) + 16);
    // Goes in as the room available and comes back as the compressed length.
    std::size_t size = out.size();
    BrotliEncoderCompress(11, 22, BROTLI_MODE_GENERIC, body.size(), reinterpret_cast<const uint8_t*>(body.data()),
                          &size, out.data());
    texts.push_back(std::move(key));
    texts.push_back(std::move(type));
    // Taken only after both strings are in place, as the second push could otherwise move the
    // first.
    std::string_view k = texts[texts.size() - 2], t = texts.back();
    // The size of the data before the insert is this entry's offset. If the first body compresses
    // to 120 bytes, it starts at 0 and the second at 120. The compressed and the plain length
    // follow.
    entries.push_back({k, data.size(), size, body.size(), t});
    data.insert(data.end(), out.begin(), out.begin() + static_cast<long>(size));
  }
  assets::AssetTable table() {
    // Sorting by key gives "/app.js", "/edited.html", "/index.html". The offsets move with their
    // entries, so the data stays as it is.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
    return {entries, data, scripts, pages, policy};
  }
};

// SetUp builds a site of two pages and one script, and opens a window on it under the policy that
// page_policy returns. The script collects policy violations in window.violations, which the tests
// read and empty. A derived fixture changes the policy by overriding page_policy, which works
// because SetUp runs after construction.
class ShellPolicy : public ::testing::Test {
 protected:
  void SetUp() override {
    ensure_display();
    // The eight strings added below fit, so none of them moves while views point at it.
    fixture_.texts.reserve(64);
    fixture_.policy = std::string(assets::embedded_assets().policy);
    const std::string inline_script = "window.inlineRan = true;";
    const std::string app_js =
        "window.violations = [];"
        "document.addEventListener('securitypolicyviolation', (e) => window.violations.push(e.effectiveDirective));"
        "window.appRan = true;";
    // The listener's script stands before the inline one, so it is already listening when the
    // inline script is judged.
    auto page = [&](const std::string& script) {
      return "<!doctype html><html><head><script src=\"/app.js\"></script><script>" + script +
             "</script></head><body>fixture</body></html>";
    };
    fixture_.add("/index.html", "text/html; charset=utf-8", page(inline_script));
    fixture_.add("/edited.html", "text/html; charset=utf-8", page("window.inlineRan = 'edited';"));
    fixture_.add("/app.js", "text/javascript; charset=utf-8", app_js);
    // Stored first, because the list of scripts holds only a view of the hash.
    fixture_.texts.push_back(policy_hash(app_js));
    fixture_.scripts.push_back(fixture_.texts.back());
    // Both pages are listed with the hash of the script as built; the edited one no longer matches.
    fixture_.texts.push_back(policy_hash(inline_script));
    fixture_.pages.push_back({"/index.html", fixture_.texts.back()});
    fixture_.pages.push_back({"/edited.html", fixture_.texts.back()});
    char tmpl[] = "/tmp/osp-XXXXXX";
    ASSERT_TRUE(::mkdtemp(tmpl));
    dir_ = tmpl;
    auto options = page_options(dir_ / "webview", fixture_.table());
    options.context.page_policy = page_policy(options.context.page_policy);
    auto window = shell::Window::open(std::move(options));
    ASSERT_TRUE(window) << window.error().message;
    window_ = std::move(*window);
    ASSERT_TRUE(window_->wait_loaded(30s));
  }
  void TearDown() override {
    // The window goes before the fixture's storage and the folder it was opened with.
    window_.reset();
    std::filesystem::remove_all(dir_);
  }
  // The policy the window is given, from the generated one.
  virtual std::string page_policy(std::string generated) { return generated; }
  // The violations a fetch of `url` raises (no-cors: nothing need answer it).
  Json fetch_violations(const std::string& url) {
    // The address is pasted into a single-quoted literal, so it must hold no quote or backslash.
    // The list is emptied in place because the listener pushes to that same array. A failed
    // connection is swallowed, leaving only violations in the result, and the short pause lets an
    // event that comes after the fetch has settled be counted.
    return page_value(*window_,
                      "window.violations.length = 0;"
                      "await fetch('" +
                          url +
                          "', {mode: 'no-cors'}).catch(() => null);"
                          "await new Promise((r) => setTimeout(r, 50));"
                          "return window.violations;");
  }
  FixtureTable fixture_;
  std::filesystem::path dir_;
  std::unique_ptr<shell::Window> window_;
};

TEST_F(ShellPolicy, HashedScriptsRunAndAnEditedOneIsBlocked) {
  EXPECT_EQ(page_value(*window_, "return [window.appRan === true, window.inlineRan === true, window.violations];"),
            Json::parse(R"([true, true, []])"));
  // The new page has its own window object, so the flags and violations of the first page do not
  // carry over.
  window_->load_uri("ostrel://localhost/edited.html");
  ASSERT_TRUE(window_->wait_loaded(30s));
  Json seen =
      page_value(*window_, "return [window.appRan === true, window.inlineRan === undefined, window.violations];");
  EXPECT_EQ(seen[0], true);
  EXPECT_EQ(seen[1], true) << "the edited inline script ran";
  EXPECT_FALSE(seen[2].empty());
  // Only the start is compared, as the directive may be reported as script-src or as the narrower
  // script-src-elem.
  EXPECT_TRUE(seen[2][0].get<std::string>().starts_with("script-src")) << seen.dump();
}

TEST_F(ShellPolicy, BlobImagesLoadAndUnlistedHostsAreBlocked) {
  // The image is made in the page itself, so no network is involved, and either event settles the
  // promise.
  Json blob =
      page_value(*window_,
                 "const c = document.createElement('canvas'); c.width = c.height = 4;"
                 "const blob = await new Promise((r) => c.toBlob(r));"
                 "const img = new Image();"
                 "return await new Promise((r) => { img.onload = () => r('loaded'); img.onerror = () => r('blocked');"
                 " img.src = URL.createObjectURL(blob); });");
  EXPECT_EQ(blob, "loaded");
  Json image =
      page_value(*window_,
                 "window.violations.length = 0; const img = new Image();"
                 "await new Promise((r) => { img.onload = img.onerror = r; img.src = 'http://127.0.0.1:9/x.png'; });"
                 "return window.violations;");
  EXPECT_EQ(image, Json::parse(R"(["img-src"])"));
  // A name under .invalid does not resolve, so "refused" alone would prove nothing about the
  // policy; the connect-src violation does.
  Json fetched = page_value(*window_,
                            "window.violations.length = 0;"
                            "const r = await fetch('https://unlisted.invalid/').then(() => 'fetched', () => 'refused');"
                            "await new Promise((r) => setTimeout(r, 50));"
                            "return [r, window.violations];");
  EXPECT_EQ(fetched, Json::parse(R"(["refused", ["connect-src"]])"));
}

// The application moves the loopback feed's origin in the policy to the port it uses: the page
// may reach that one, and no longer the default. A release build lists no loopback origin at all.
class ShellPolicyMovedFeed : public ShellPolicy {
 protected:
  std::string page_policy(std::string generated) override {
    return shell::replace_connect_source(generated, "http://127.0.0.1:14550", moved_);
  }
  // Picked while the fixture is constructed, before SetUp asks for the policy.
  std::string moved_ = "http://127.0.0.1:" + std::to_string(ostrel::testing::free_loopback_port());
};

TEST_F(ShellPolicyMovedFeed, ThePageReachesTheMovedFeedOriginOnly) {
  const Json refused = Json::parse(R"(["connect-src"])");
  // Nothing needs to listen on the port: an empty list means the policy let the request go, even
  // if the connection then failed.
  EXPECT_EQ(fetch_violations(moved_ + "/v1/desktop"), OSTREL_DEVELOPMENT_BUILD ? Json::array() : refused);
  EXPECT_EQ(fetch_violations("http://127.0.0.1:14550/v1/desktop"), refused);
}

}  // namespace
}  // namespace ostrel::desktop::test
