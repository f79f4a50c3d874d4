// The embedded page against ui/dist itself: every file, its bytes (decoded here and by the brotli
// program), the script hashes (by openssl), the policy's order, and what each path is served.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "assets/asset_table.h"
#include "ostrel/common/process.h"
#include "shell/page_assets.h"
#include "support/support.h"

namespace ostrel::desktop {
namespace {
namespace fs = std::filesystem;
using test::read_file;

// Compares three views of one built page: the files in the folder named by OSTREL_UI_DIST, the
// embedded table of compressed entries, and what `PageAssets` serves for a path. Each test gets a
// fresh table and a `page` built over it, once the fixture has found index.html in the folder;
// with the variable unset the path is empty and that check is what fails. Reference hashes and a
// second decoding come from outside programs, so sh, openssl and brotli must be on the PATH.
fs::path dist() {
  const char* dir = std::getenv("OSTREL_UI_DIST");
  return dir ? fs::path(dir) : fs::path();
}

// Lists the built files in the form of table keys: a file assets/app.js under the folder becomes
// "/assets/app.js", with forward slashes on every platform. Sorted because directory iteration has
// no fixed order.
std::vector<std::string> dist_keys() {
  std::vector<std::string> keys;
  for (const auto& entry : fs::recursive_directory_iterator(dist()))
    if (entry.is_regular_file()) keys.push_back("/" + fs::relative(entry.path(), dist()).generic_string());
  std::sort(keys.begin(), keys.end());
  return keys;
}

// 'sha256-…' of a file, by the openssl program.
std::string openssl_hash(const fs::path& file) {
  ProcessRun run;
  // The path travels as `$1` (the extra "sh" fills `$0`), so the shell does not parse spaces or
  // quotes in it. `-A` keeps the base64 on one line, ready to be put between the quotes.
  run.argv = {"sh", "-c", "openssl dgst -sha256 -binary \"$1\" | openssl base64 -A", "sh", file.string()};
  auto result = run_process(run);
  EXPECT_EQ(result.exit_code, 0) << result.err;
  return "'sha256-" + result.out + "'";
}

// Keeps empty parts: "a; b" split by "; " gives "a" and "b", and an empty text gives one empty
// part. `by` must not be empty, or `at` would never move on.
std::vector<std::string> split(const std::string& text, const std::string& by) {
  std::vector<std::string> parts;
  std::size_t at = 0;
  while (true) {
    auto next = text.find(by, at);
    parts.push_back(text.substr(at, next - at));
    if (next == std::string::npos) break;
    at = next + by.size();
  }
  return parts;
}

class AssetsTable : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so the tests can read index.html
  // without checking for it.
  void SetUp() override { ASSERT_TRUE(fs::exists(dist() / "index.html")) << "no built page in " << dist(); }
  // Declared before `page`, which is initialised from it; members are initialised in declaration
  // order.
  assets::AssetTable table = assets::embedded_assets();
  shell::PageAssets page{table};
};

TEST_F(AssetsTable, EveryFileOfTheBuiltPageDecodesToItsBytes) {
  std::vector<std::string> keys;
  for (const auto& e : table.entries) keys.push_back(std::string(e.key));
  // Compared without sorting the table's keys, so the table itself must be in byte order, with no
  // file missing, extra or repeated.
  ASSERT_EQ(keys, dist_keys());
  auto tmp = fs::temp_directory_path() / ("assets-test-" + std::to_string(::getpid()));
  fs::create_directories(tmp);
  for (const auto& e : table.entries) {
    // The leading slash has to go: joining a path with "/index.html" would discard the folder and
    // name a file at the root.
    std::string want = read_file(dist() / std::string(e.key).substr(1));
    auto served = page.serve(e.key);
    ASSERT_TRUE(served) << e.key;
    EXPECT_EQ(served->key, e.key);
    EXPECT_EQ(*served->body, want) << e.key;
    // The body is plain Brotli: the brotli program reads it too.
    auto body = tmp / "body.br";
    // The stream is a temporary, closed at the end of this statement, so the bytes are on disk
    // before brotli opens the file. `offset` and `size` cut this entry out of the data shared by
    // the whole table.
    std::ofstream(body, std::ios::binary)
        .write(reinterpret_cast<const char*>(table.data.data() + e.offset), static_cast<std::streamsize>(e.size));
    ProcessRun run;
    run.argv = {"brotli", "-d", "-c", body.string()};
    auto result = run_process(run);
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out, want) << e.key;
  }
  fs::remove_all(tmp);
}

TEST_F(AssetsTable, ScriptHashesMatchOpensslOnEveryScriptAndTheInlineThemeScript) {
  std::vector<std::string> want;
  for (const auto& key : dist_keys())
    if (key.ends_with(".js")) want.push_back(openssl_hash(dist() / key.substr(1)));
  // Both lists are sorted, so order does not matter, but repeats do: two scripts with the same
  // content need two equal hashes.
  std::vector<std::string> got(table.script_hashes.begin(), table.script_hashes.end());
  std::sort(want.begin(), want.end());
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, want);
  EXPECT_FALSE(got.empty());

  std::string html = read_file(dist() / "index.html");
  std::smatch m;
  // Matches the first script tag without attributes, and the lazy group stops at the nearest
  // closing tag. `html` must stay alive while `m` is used, since the match points into it.
  ASSERT_TRUE(std::regex_search(html, m, std::regex(R"(<script>([\s\S]*?)</script>)")));
  auto inline_file = fs::temp_directory_path() / ("inline-" + std::to_string(::getpid()) + ".js");
  // Written byte for byte with its whitespace, because a policy hash covers the exact text between
  // the tags.
  std::ofstream(inline_file, std::ios::binary) << m[1].str();
  std::string inline_hash = openssl_hash(inline_file);
  fs::remove(inline_file);
  ASSERT_EQ(table.page_hashes.size(), 1u);
  EXPECT_EQ(table.page_hashes[0].key, "/index.html");
  EXPECT_EQ(table.page_hashes[0].hash, inline_hash);
}

TEST_F(AssetsTable, PolicyKeepsItsDirectivesAndSourcesInOrder) {
  std::vector<std::string> connect = {"'self'", "https://api.github.com", "https://gitlab.com",
                                      "https://api.bitbucket.org", "https://releases.ostrel.app"};
  if (OSTREL_DEVELOPMENT_BUILD) connect.push_back("http://127.0.0.1:14550");
  std::vector<std::pair<std::string, std::vector<std::string>>> want = {
      {"default-src", {"'self'"}},
      {"connect-src", connect},
      {"img-src",
       {"'self'", "data:", "blob:", "https://www.gravatar.com", "https://secure.gravatar.com", "https://ui-avatars.com",
        "https://avatars.githubusercontent.com", "https://gitlab.com", "https://bitbucket.org"}},
      {"style-src", {"'self'", "'unsafe-inline'"}},
      {"script-src", {"'self'"}},
  };
  std::vector<std::pair<std::string, std::vector<std::string>>> got;
  // Directives are parted by "; " and words by one space, so "img-src 'self' data:" gives the name
  // img-src and two sources. A doubled space would show up as an empty source.
  for (const auto& directive : split(std::string(table.policy), "; ")) {
    auto words = split(directive, " ");
    got.emplace_back(words[0], std::vector<std::string>(words.begin() + 1, words.end()));
  }
  EXPECT_EQ(got, want);
  // The browser tests serve the same text from the generated file.
  if (const char* file = std::getenv("OSTREL_PAGE_POLICY_FILE")) {
    EXPECT_EQ(read_file(file), std::string(table.policy) + "\n");
  }

  // Served with the page, script-src gains every script hash and then the page's own.
  auto served = page.serve("/index.html");
  ASSERT_TRUE(served && served->policy);
  std::string expected_src = "script-src 'self'";
  for (auto h : table.script_hashes) expected_src += " " + std::string(h);
  expected_src += " " + std::string(table.page_hashes[0].hash);
  // Script-src is the last directive, so the hashes added to it end the whole policy; the next
  // check holds everything before it unchanged.
  EXPECT_TRUE(served->policy->ends_with(expected_src)) << *served->policy;
  EXPECT_TRUE(served->policy->starts_with(std::string(table.policy.substr(0, table.policy.find("script-src")))));
}

// Moving one connect-src source touches that directive alone and whole words only; the page then
// goes out with the moved policy and its hashes.
TEST_F(AssetsTable, AConnectSourceMovesInConnectSrcOnly) {
  // Both movable sources stand in img-src as well, so a replacement that strayed outside
  // connect-src would show in the result.
  const std::string policy =
      "default-src 'self'; connect-src 'self' https://gitlab.com http://127.0.0.1:14550; "
      "img-src 'self' https://gitlab.com http://127.0.0.1:14550; script-src 'self'";
  struct Case {
    std::string from, to, want;
  };
  for (const Case& c : {
           Case{"http://127.0.0.1:14550", "http://127.0.0.1:40001",
                "default-src 'self'; connect-src 'self' https://gitlab.com http://127.0.0.1:40001; "
                "img-src 'self' https://gitlab.com http://127.0.0.1:14550; script-src 'self'"},
           Case{"https://gitlab.com", "https://example.org",
                "default-src 'self'; connect-src 'self' https://example.org http://127.0.0.1:14550; "
                "img-src 'self' https://gitlab.com http://127.0.0.1:14550; script-src 'self'"},
           Case{"http://127.0.0.1:1455", "http://127.0.0.1:1", policy},  // a prefix is no source
           Case{"'unsafe-inline'", "x", policy},
       }) {
    SCOPED_TRACE(c.from);
    EXPECT_EQ(shell::replace_connect_source(policy, c.from, c.to), c.want);
  }
  // With no connect-src directive the text comes back unchanged, even though another directive
  // holds the source.
  EXPECT_EQ(shell::replace_connect_source("img-src 'self'", "'self'", "x"), "img-src 'self'");

  shell::PageAssets moved{
      table, shell::replace_connect_source(table.policy, "http://127.0.0.1:14550", "http://127.0.0.1:40001")};
  auto served = moved.serve("/index.html");
  ASSERT_TRUE(served && served->policy);
  EXPECT_EQ(served->policy->find("http://127.0.0.1:14550"), std::string::npos) << *served->policy;
  EXPECT_NE(served->policy->find("connect-src 'self' https://api.github.com"), std::string::npos);
  // The local source is in the policy of development builds alone; elsewhere there is nothing to
  // move, and the new address must be absent. The semicolon shows that it still ends its
  // directive.
  EXPECT_EQ(served->policy->find(" http://127.0.0.1:40001;") != std::string::npos, bool(OSTREL_DEVELOPMENT_BUILD))
      << *served->policy;
  EXPECT_TRUE(served->policy->ends_with(std::string(table.page_hashes[0].hash)));
}

TEST_F(AssetsTable, UnknownQueryAndEncodedPathsGetThePageWithItsOwnTypeAndHashes) {
  std::string index = read_file(dist() / "index.html");
  // Keys are sorted, so the first one lies under /assets/ and gives a real file to vary below.
  std::string script = dist_keys().front();  // an asset under /assets/
  for (const std::string& path :
       {std::string("/"), std::string("/settings"), std::string("/index.html?locale=de"), script + "?v=1",
        "/%61" + script.substr(2), std::string("/../index.html"), std::string("/assets"), std::string("")}) {
    auto served = page.serve(path);
    ASSERT_TRUE(served) << path;
    EXPECT_EQ(served->key, "/index.html") << path;
    EXPECT_EQ(*served->body, index) << path;
    EXPECT_EQ(served->content_type, "text/html; charset=utf-8") << path;
    ASSERT_TRUE(served->policy) << path;
    EXPECT_TRUE(served->policy->ends_with(std::string(table.page_hashes[0].hash))) << path;
  }
  auto icon = page.serve("/favicon.svg");
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->content_type, "image/svg+xml");
  // A policy goes with the page; the icon is served without one.
  EXPECT_FALSE(icon->policy);
  // Decoded once: the same bytes come back for every later request.
  EXPECT_EQ(page.serve("/favicon.svg")->body.get(), icon->body.get());
}

}  // namespace
}  // namespace ostrel::desktop
