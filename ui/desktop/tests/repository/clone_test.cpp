// Cloning through the harness from bare repositories over file://, git on the clone as oracle.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/session.h"
#include "support/support.h"

namespace ostrel::desktop::test {
namespace {

namespace fs = std::filesystem;
using commands::Json;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Clones a small bare repository through the command and inspects the result with git and on disk.
// One session is created before the first test and deleted after the last, and the tests share the
// origin that `origin_url` builds on first use. Each test picks a target name of its own and
// removes the empty folder, so that the clone has to create it. One test covers refused requests,
// one a clone with filter, depth and sparse patterns, and one a clone whose options are all blank
// or null.
class RepositoryClone : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { session = new Session(); }
  static void TearDownTestSuite() { delete session; }
  static Session* session;

  // A bare repository serving filters, with two folders and two commits.
  static std::string origin_url(Session& s) {
    // The url is kept for the whole process while the folder comes from the session passed first,
    // so this works as long as the tests share that one session.
    static std::string url;
    if (!url.empty()) return url;
    fs::path work = s.make_repo("clone-work", {{"src/a.txt", "a\n"}, {"docs/b.txt", "b\n"}});
    std::ofstream(work / "src" / "c.txt") << "c\n";
    s.git(work, {"add", "."});
    s.git(work, {"commit", "-q", "-m", "second"});
    fs::path bare = s.fresh_dir("clone-origin.git");
    // `fresh_dir` leaves an existing folder; just its name is wanted here. `fs::remove` throws on
    // a folder that is not empty, so nothing can be lost unnoticed.
    fs::remove(bare);
    s.git(work, {"clone", "-q", "--bare", work.string(), bare.string()});
    // Without this setting the serving side ignores a requested filter and sends all objects.
    s.git(bare, {"config", "uploadpack.allowFilter", "true"});
    url = "file://" + bare.string();
    return url;
  }
};
Session* RepositoryClone::session = nullptr;

TEST_F(RepositoryClone, BadOptionsAreArgumentErrorsAndNothingIsCloned) {
  Session& s = *session;
  fs::path target = s.fresh_dir("never");
  fs::remove(target);
  // A depth has to be a whole number that fits 32 unsigned bits: 4294967296 is one above the
  // largest, 4294967295. The last two rows put a string where a boolean belongs and a number in a
  // list of strings.
  const Json bad[] = {
      Json{{"url", origin_url(s)}, {"path", target.string()}, {"shallowDepth", -1}},
      Json{{"url", origin_url(s)}, {"path", target.string()}, {"shallowDepth", 1.5}},
      Json{{"url", origin_url(s)}, {"path", target.string()}, {"shallowDepth", 4294967296LL}},
      Json{{"url", origin_url(s)}, {"path", target.string()}, {"sparseCone", "no"}},
      Json{{"url", origin_url(s)}, {"path", target.string()}, {"sparsePatterns", {1}}},
  };
  for (const auto& args : bad) {
    Reply r = s.call("rpc_clone_repo", args);
    ASSERT_FALSE(r.ok()) << args.dump();
    // Start and ending are matched separately, so the loop leaves open which argument name stands
    // between them.
    EXPECT_THAT(*r.error, StartsWith("invalid args `")) << args.dump();
    EXPECT_THAT(*r.error, HasSubstr("for command `rpc_clone_repo`: "));
  }
  Reply missing = s.call("rpc_clone_repo", Json{{"url", origin_url(s)}});
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(*missing.error,
            "invalid args `path` for command `rpc_clone_repo`: command rpc_clone_repo missing required key path");
  // Checked before the next call, since that one gets past the arguments and really attempts a
  // clone.
  EXPECT_FALSE(fs::exists(target));
  Reply failed = s.call("rpc_clone_repo", Json{{"url", "file:///no/such/origin.git"}, {"path", target.string()}});
  ASSERT_FALSE(failed.ok());
  EXPECT_THAT(*failed.error, StartsWith("status: "));
}

TEST_F(RepositoryClone, PartialShallowSparseCloneIsWhatGitSeesAndItsSettingsAreRecorded) {
  Session& s = *session;
  fs::path target = s.fresh_dir("partial-clone");
  fs::remove(target);
  // Two values are padded and one pattern is blank. `sparseCheckout` is false, yet the pattern
  // left after trimming, "src", still turns sparse checkout on, as the checks below show.
  Reply r = s.call("rpc_clone_repo", Json{{"url", origin_url(s)},
                                          {"path", target.string()},
                                          {"partialFilter", "  blob:none "},
                                          {"sparseCheckout", false},
                                          {"sparsePatterns", {" ", " src "}},
                                          {"shallowDepth", 1}});
  ASSERT_TRUE(r.ok()) << *r.error;
  ASSERT_TRUE(r.result["repo_id"].is_string());
  // The answer to a clone carries a null head, unlike the answer to an open.
  EXPECT_TRUE(r.result["head"].is_null());
  EXPECT_EQ(r.result["remotes"], Json::parse(R"([{"name":"origin","urls":[")" + origin_url(s) + R"("]}])"));
  std::string id = r.result["repo_id"];

  EXPECT_EQ(s.git(target, {"config", "--get", "remote.origin.partialclonefilter"}), "blob:none\n");
  // The origin has two commits, so a depth of 1 really cuts history; with a single commit this
  // would prove nothing.
  EXPECT_EQ(s.git(target, {"rev-parse", "--is-shallow-repository"}), "true\n");
  EXPECT_EQ(s.git(target, {"sparse-checkout", "list"}), "src\n");
  EXPECT_FALSE(fs::exists(target / "docs" / "b.txt"));
  // The file is compared byte for byte: key order, two-space indent and no newline at the end. Its
  // name is the repository id.
  EXPECT_EQ(read_file(s.stack().run / "ui_partial_configs" / (id + ".json")),
            "{\n  \"remote\": \"origin\",\n  \"filter\": \"blob:none\",\n  \"fetch_now\": false\n}");
  Reply read = s.call("rpc_partial_get_config", Json{{"repoId", id}});
  ASSERT_TRUE(read.ok()) << *read.error;
  // The same record read back through the command, in the same key order.
  EXPECT_EQ(read.result.dump(), R"({"remote":"origin","filter":"blob:none","fetch_now":false})");
  EXPECT_EQ(s.open(target), id) << "one id per working directory";
}

// Blank strings, a list holding just blanks, and nulls must all act like absent options.
TEST_F(RepositoryClone, PlainCloneWithBlankOptionsWritesNoSettings) {
  Session& s = *session;
  fs::path target = s.fresh_dir("plain-clone");
  fs::remove(target);
  Reply r = s.call("rpc_clone_repo", Json{{"url", origin_url(s)},
                                          {"path", target.string()},
                                          {"partialFilter", "   "},
                                          {"sparsePatterns", {"  "}},
                                          {"sparseCone", nullptr},
                                          {"shallowDepth", nullptr}});
  ASSERT_TRUE(r.ok()) << *r.error;
  std::string id = r.result["repo_id"];
  EXPECT_EQ(s.git(target, {"rev-parse", "--is-shallow-repository"}), "false\n");
  // `git config --get` fails and prints nothing for a missing key, so empty output means that no
  // filter was set.
  EXPECT_EQ(s.git(target, {"config", "--get", "remote.origin.partialclonefilter"}, "", true), "");
  EXPECT_TRUE(fs::exists(target / "docs" / "b.txt"));
  // The settings file must be absent, not merely empty.
  EXPECT_FALSE(fs::exists(s.stack().run / "ui_partial_configs" / (id + ".json")));
}

}  // namespace
}  // namespace ostrel::desktop::test
