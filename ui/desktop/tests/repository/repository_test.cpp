// Opening and initialising repositories through the harness, git on the same folders as oracle.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "support/session.h"

namespace ostrel::desktop::test {
namespace {

namespace fs = std::filesystem;
using commands::Json;
using ::testing::StartsWith;

// Checks opening and initialising folders through a session that this fixture creates before the
// first test and deletes after the last. Each test prepares a folder, sends a request with `call`,
// and compares the answer with git's output for that folder or with a fixed error text. The tests
// share the session but use different folder names, so they do not depend on their order.
class RepositoryOpen : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { session = new Session(); }
  static void TearDownTestSuite() { delete session; }
  static Session* session;
};
Session* RepositoryOpen::session = nullptr;

TEST_F(RepositoryOpen, OpenAnswersIdHeadAndRemotesAsGitListsThemAndReopenKeepsTheId) {
  Session& s = *session;
  fs::path repo = s.make_repo("withremotes", {{"a.txt", "a\n"}});
  // Two remotes make sure the whole list is answered, not just `origin`. Their urls are never
  // contacted.
  s.git(repo, {"remote", "add", "origin", "file:///srv/origin.git"});
  s.git(repo, {"remote", "add", "backup", "file:///srv/backup.git"});
  Reply first = s.call("rpc_repo_open", Json{{"path", repo.string()}});
  ASSERT_TRUE(first.ok()) << *first.error;
  // Exactly the record's keys, in order.
  std::vector<std::string> keys;
  for (auto it = first.result.begin(); it != first.result.end(); ++it) keys.push_back(it.key());
  // Comparing whole vectors also catches an added key, which looking up the three names would
  // miss.
  EXPECT_EQ(keys, (std::vector<std::string>{"repo_id", "head", "remotes"}));
  EXPECT_FALSE(first.result["repo_id"].get<std::string>().empty());
  std::string head = s.git(repo, {"symbolic-ref", "HEAD"});
  // The newline that ends git's output has to go, or the full ref name could never match.
  head.pop_back();
  EXPECT_THAT(first.result["head"].get<std::string>(), ::testing::AnyOf(head, "main"));
  // `git remote -v` is the oracle of names and urls.
  std::set<std::pair<std::string, std::string>> listed, expected;
  for (const auto& r : first.result["remotes"])
    for (const auto& u : r["urls"]) listed.emplace(r["name"].get<std::string>(), u.get<std::string>());
  std::istringstream lines(s.git(repo, {"remote", "-v"}));
  // Each line reads as name, url and direction. For `origin` the two lines differ just in
  // "(fetch)" and "(push)", so they collapse into one set entry.
  for (std::string name, url, kind; lines >> name >> url >> kind;) expected.emplace(name, url);
  EXPECT_EQ(listed, expected);

  // One id per working directory, also through another spelling of the path.
  Reply again = s.call("rpc_repo_open", Json{{"path", (repo / "." ).string()}});
  ASSERT_TRUE(again.ok()) << *again.error;
  // The id has to depend on the folder and not on the text of the path, since "/." was appended.
  EXPECT_EQ(again.result["repo_id"], first.result["repo_id"]);
}

TEST_F(RepositoryOpen, InitMakesARepositoryThatOpensUnderTheSameId) {
  Session& s = *session;
  fs::path dir = s.fresh_dir("fresh");
  Reply init = s.call("rpc_repo_init", Json{{"path", dir.string()}});
  ASSERT_TRUE(init.ok()) << *init.error;
  // A new repository must list its remotes as an empty array rather than null.
  EXPECT_EQ(init.result["remotes"], Json::array());
  // Git itself has to accept the folder as a working tree, whatever the command answered.
  EXPECT_EQ(s.git(dir, {"rev-parse", "--is-inside-work-tree"}), "true\n");
  Reply open = s.call("rpc_repo_open", Json{{"path", dir.string()}});
  ASSERT_TRUE(open.ok()) << *open.error;
  EXPECT_EQ(open.result["repo_id"], init.result["repo_id"]);
}

TEST_F(RepositoryOpen, BadArgumentsAndRefusalsAnswerTheirTexts) {
  Session& s = *session;
  struct Case {
    const char* cmd;
    Json args;
    const char* expected_prefix;
  };
  // An absent path and a number as path are argument errors. A path to nowhere is a valid
  // argument, so that refusal comes with a status.
  const Case cases[] = {
      {"rpc_repo_open", Json::object(), "invalid args `path` for command `rpc_repo_open`: "},
      {"rpc_repo_init", Json{{"path", 3}}, "invalid args `path` for command `rpc_repo_init`: invalid type: integer `3`"},
      {"rpc_repo_open", Json{{"path", (s.stack().dir / "no-such-folder").string()}}, "status: "},
  };
  for (const auto& c : cases) {
    Reply r = s.call(c.cmd, c.args);
    // `ASSERT_FALSE` ends the test at the first accepted request, which also keeps the next line
    // from reading an error that is not there.
    ASSERT_FALSE(r.ok()) << c.cmd << " " << c.args.dump();
    EXPECT_THAT(*r.error, StartsWith(c.expected_prefix)) << c.args.dump();
  }
  // Asking to open a missing folder must not bring it into being.
  EXPECT_FALSE(fs::exists(s.stack().dir / "no-such-folder"));
}

}  // namespace
}  // namespace ostrel::desktop::test
