// Submodule commands through the harness against `git submodule status` and the index.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/session.h"

namespace ostrel::desktop::test {
namespace {

namespace fs = std::filesystem;
using commands::Json;
using ::testing::StartsWith;

// Needs a session of its own because the extra git settings must be in the environment before the
// harness starts. Its SetUpTestSuite hides the base's, while the inherited TearDownTestSuite still
// ends the session.
class SubmoduleCommands : public SessionSuite {
 protected:
  static void SetUpTestSuite() {
    // Local file:// submodules need the file protocol allowed, for the service's git as for ours.
    session = std::make_unique<Session>([](BundleStack& stack) {
      // git reads as many numbered key and value pairs as this count says, so a second setting
      // needs the count raised to 2.
      stack.env["GIT_CONFIG_COUNT"] = "1";
      stack.env["GIT_CONFIG_KEY_0"] = "protocol.file.allow";
      stack.env["GIT_CONFIG_VALUE_0"] = "always";
    });
  }
};

// One submodule goes through its whole life, each step starting from the state the previous one
// left, with git asked after each change.
TEST_F(SubmoduleCommands, AddListUpdateDeinitRemoveAgreeWithGit) {
  Session& s = *session;
  fs::path lib = s.make_repo("sub-lib", {{"lib.txt", "lib\n"}});
  fs::path repo = s.make_repo("sub-super", {{"a.txt", "a\n"}});
  std::string id = s.open(repo);
  std::string url = "file://" + lib.string();

  Reply added =
      s.call("rpc_submodule_add", Json{{"repoId", id}, {"url", url}, {"path", "libs/lib"}, {"force", nullptr}});
  ASSERT_TRUE(added.ok()) << *added.error;
  EXPECT_TRUE(added.result.is_null());
  std::string status = s.git(repo, {"submodule", "status"});
  // The leading space is git's sign that the checked-out commit is the recorded one; "-" would
  // mean not initialised and "+" a different commit.
  EXPECT_THAT(status, ::testing::HasSubstr(" libs/lib"));
  std::string head = s.git(lib, {"rev-parse", "HEAD"});
  // Drops the newline so that the id can be compared and joined to other text.
  head.pop_back();
  s.git(repo, {"commit", "-qm", "add lib"});

  Reply listed = s.call("rpc_list_submodules", Json{{"repoId", id}});
  ASSERT_TRUE(listed.ok()) << *listed.error;
  ASSERT_EQ(listed.result.size(), 1u);
  const Json& sub = listed.result[0];
  std::vector<std::string> keys;
  for (auto it = sub.begin(); it != sub.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"name", "path", "url", "head_oid", "is_dirty"}));
  // Only the end is compared, so an absolute path passes as well as a relative one.
  EXPECT_THAT(sub["path"].get<std::string>(), ::testing::EndsWith("libs/lib"));
  EXPECT_EQ(sub["url"], url);
  EXPECT_EQ(sub["head_oid"], head);
  EXPECT_EQ(sub["is_dirty"], false);

  Reply deinit = s.call("rpc_submodule_deinit", Json{{"repoId", id}, {"path", "libs/lib"}, {"force", true}});
  ASSERT_TRUE(deinit.ok()) << *deinit.error;
  // Deinit empties the submodule's folder but keeps its index entry, so git still lists it and the
  // update below can bring it back.
  EXPECT_THAT(s.git(repo, {"submodule", "status"}), StartsWith("-"));  // not initialised
  Reply update = s.call("rpc_submodule_update", Json{{"repoId", id}, {"path", "libs/lib"}, {"force", true}});
  ASSERT_TRUE(update.ok()) << *update.error;
  EXPECT_THAT(s.git(repo, {"submodule", "status"}), StartsWith(" " + head));

  Reply removed = s.call("rpc_submodule_remove", Json{{"repoId", id}, {"path", "libs/lib"}, {"force", true}});
  ASSERT_TRUE(removed.ok()) << *removed.error;
  EXPECT_EQ(s.git(repo, {"submodule", "status"}), "");
  // Looks at the index itself: no entry for the submodule may remain staged.
  EXPECT_EQ(s.git(repo, {"ls-files", "--stage", "libs/lib"}), "");
}

TEST_F(SubmoduleCommands, RefusalsChangeNothing) {
  Session& s = *session;
  fs::path repo = s.make_repo("sub-bad", {{"a.txt", "a\n"}});
  std::string id = s.open(repo);
  // If git took the url in the first case for an option, it could run touch and create this file.
  // Its absence at the end shows that did not happen.
  fs::path marker = s.stack().dir / "sub-marker";
  struct Case {
    const char* cmd;
    Json args;
    // Also selects the form compared: failure_as() gives the status form for "status: " and the
    // bare message otherwise.
    const char* prefix;
  };
  const Case cases[] = {
      {"rpc_submodule_add", Json{{"repoId", id}, {"url", "--upload-pack=touch " + marker.string()}, {"path", "x"}},
       "status: "},
      {"rpc_submodule_add", Json{{"repoId", id}, {"path", "x"}},
       "invalid args `url` for command `rpc_submodule_add`: "},
      {"rpc_submodule_remove", Json{{"repoId", id}, {"path", "absent"}}, "status: "},
      {"rpc_submodule_deinit", Json{{"repoId", id}, {"path", "a.txt"}, {"force", 1}},
       "invalid args `force` for command `rpc_submodule_deinit`: "},
  };
  for (const auto& c : cases) {
    Reply r = s.call(c.cmd, c.args);
    ASSERT_FALSE(r.ok()) << c.args.dump();
    EXPECT_THAT(failure_as(r, c.prefix), StartsWith(c.prefix)) << c.args.dump();
  }
  EXPECT_FALSE(fs::exists(marker));
  // An empty status means no refused command left a .gitmodules file, a new folder's files or a
  // staged entry behind.
  EXPECT_EQ(s.git(repo, {"status", "--porcelain"}), "");
  Reply listed = s.call("rpc_list_submodules", Json{{"repoId", id}});
  ASSERT_TRUE(listed.ok());
  EXPECT_EQ(listed.result, Json::array());
}

}  // namespace
}  // namespace ostrel::desktop::test
