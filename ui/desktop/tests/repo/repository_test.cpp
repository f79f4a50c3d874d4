// Opening and initialising repositories through the harness, git on the same folders as oracle.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "support/session.h"
#include "support/support.h"

namespace ostrel::desktop::test {
namespace {

namespace fs = std::filesystem;
using commands::Json;
using ::testing::StartsWith;

// Sends repository, configuration and path requests through a session and checks each answer
// against git run on the same folder, or against files written by stub programs. A test gets a
// repository or folder from the session, passes JSON to `call`, asserts `ok()` and then reads the
// result. The path tests work the other way round: they put a script in the stubs folder first,
// make the call, and read the record the script left. Records and exit settings in that folder
// outlast a single call, so tests clear them between steps.
class RepositoryOpen : public SessionSuite {};

TEST_F(RepositoryOpen, OpenAnswersIdHeadAndRemotesAsGitListsThemAndReopenKeepsTheId) {
  Session& s = *session;
  fs::path repo = s.make_repo("withremotes", {{"a.txt", "a\n"}});
  // The urls need not exist, because `git remote add` just writes configuration and contacts
  // nobody.
  s.git(repo, {"remote", "add", "origin", "file:///srv/origin.git"});
  s.git(repo, {"remote", "add", "backup", "file:///srv/backup.git"});
  Reply first = s.call("rpc_repo_open", Json{{"path", repo.string()}});
  ASSERT_TRUE(first.ok()) << *first.error;
  // Exactly the record's keys, in order.
  std::vector<std::string> keys;
  // Keys are collected into a vector, so a changed order fails as well as a missing or extra key.
  for (auto it = first.result.begin(); it != first.result.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"repo_id", "head", "remotes"}));
  EXPECT_FALSE(first.result["repo_id"].get<std::string>().empty());
  std::string head = s.git(repo, {"symbolic-ref", "HEAD"});
  // Git ends its line with a newline; "refs/heads/main\n" has to become "refs/heads/main" before
  // the comparison.
  head.pop_back();
  // Both the full ref name and the short name "main" pass. A null head makes `get<std::string>`
  // throw, which fails the test.
  EXPECT_THAT(first.result["head"].get<std::string>(), ::testing::AnyOf(head, "main"));
  // `git remote -v` is the oracle of names and urls.
  std::set<std::pair<std::string, std::string>> listed, expected;
  for (const auto& r : first.result["remotes"])
    for (const auto& u : r["urls"]) listed.emplace(r["name"].get<std::string>(), u.get<std::string>());
  std::istringstream lines(s.git(repo, {"remote", "-v"}));
  // Git prints a fetch and a push line per remote. `kind` takes the "(fetch)" or "(push)" word so
  // that the next read starts at a name, and the set folds the pair: four lines become two entries
  // here.
  for (std::string name, url, kind; lines >> name >> url >> kind;) expected.emplace(name, url);
  EXPECT_EQ(listed, expected);

  // One id per working directory, also through another spelling of the path.
  Reply again = s.call("rpc_repo_open", Json{{"path", (repo / ".").string()}});
  ASSERT_TRUE(again.ok()) << *again.error;
  EXPECT_EQ(again.result["repo_id"], first.result["repo_id"]);
}

TEST_F(RepositoryOpen, InitMakesARepositoryThatOpensUnderTheSameId) {
  Session& s = *session;
  fs::path dir = s.fresh_dir("fresh");
  Reply init = s.call("rpc_repo_init", Json{{"path", dir.string()}});
  ASSERT_TRUE(init.ok()) << *init.error;
  // A repository without remotes answers an empty array; null or a missing key would not compare
  // equal.
  EXPECT_EQ(init.result["remotes"], Json::array());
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
  // The first two cases fail on the argument itself, absent or of the wrong type, and the text
  // names it. The third is a well-formed path that is refused later, so its text starts with a
  // status instead.
  const Case cases[] = {
      {"rpc_repo_open", Json::object(), "invalid args `path` for command `rpc_repo_open`: "},
      {"rpc_repo_init", Json{{"path", 3}},
       "invalid args `path` for command `rpc_repo_init`: invalid type: integer `3`"},
      {"rpc_repo_open", Json{{"path", (s.stack().dir / "no-such-folder").string()}}, "status: "},
  };
  for (const auto& c : cases) {
    Reply r = s.call(c.cmd, c.args);
    ASSERT_FALSE(r.ok()) << c.cmd << " " << c.args.dump();
    EXPECT_THAT(failure_as(r, c.expected_prefix), StartsWith(c.expected_prefix)) << c.args.dump();
  }
  // A refused open must not create the folder it was asked for.
  EXPECT_FALSE(fs::exists(s.stack().dir / "no-such-folder"));
}

TEST_F(RepositoryOpen, IdentityConfigurationReadsAndWritesWhereGitReadsIt) {
  Session& s = *session;
  fs::path repo = s.make_repo("identity", {{"a.txt", "a\n"}});
  std::string id = s.open(repo);
  // The global identity, written by git itself into the global file it reads (GIT_CONFIG_GLOBAL here).
  s.git(repo, {"config", "--global", "user.name", "Home User"});
  // Without a `repoId` the command answers the global values.
  Reply global = s.call("rpc_repo_get_config", Json::object());
  ASSERT_TRUE(global.ok()) << *global.error;
  EXPECT_EQ(global.result["user_name"], "Home User");
  EXPECT_EQ(global.result["user_name_origin"], "global");
  std::vector<std::string> keys;
  for (auto it = global.result.begin(); it != global.result.end(); ++it) keys.push_back(it.key());
  // The count and the two end keys pin the record's size and limits; the order of the keys between
  // them is not checked.
  EXPECT_EQ(keys.size(), 15u);
  EXPECT_EQ(keys.front(), "user_name");
  EXPECT_EQ(keys.back(), "signing_key_origin");

  // The name is padded on purpose. Below, git's stored value is compared with the answer rather
  // than with a literal, so the answer has to report what was really written.
  Reply set = s.call("rpc_repo_set_config", Json{{"scope", "repository"},
                                                 {"repoId", id},
                                                 {"userName", " Repo User "},
                                                 {"userEmail", "repo@example.com"},
                                                 {"commitSigningEnabled", false}});
  ASSERT_TRUE(set.ok()) << *set.error;
  // What the service wrote is what git reads back.
  EXPECT_EQ(s.git(repo, {"config", "--local", "--get", "user.name"}),
            set.result["user_name"].get<std::string>() + "\n");
  EXPECT_EQ(set.result["user_name_origin"], "repository");
  Reply read = s.call("rpc_repo_get_config", Json{{"repoId", id}});
  ASSERT_TRUE(read.ok()) << *read.error;
  EXPECT_EQ(read.result["user_email"], "repo@example.com");
  EXPECT_EQ(read.result["user_email_origin"], "repository");
  // With `--show-origin` git puts the file before the value, which proves the address came from
  // the repository's own file and not the global one.
  std::string origin = s.git(repo, {"config", "--show-origin", "--get", "user.email"});
  EXPECT_THAT(origin, ::testing::HasSubstr(".git/config"));

  // Scope names are case-sensitive: "Global" is refused, and the message lists the accepted
  // spellings.
  Reply bad = s.call("rpc_repo_set_config",
                     Json{{"scope", "Global"}, {"userName", "x"}, {"userEmail", "y"}, {"commitSigningEnabled", false}});
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(*bad.error,
            "invalid args `scope` for command `rpc_repo_set_config`: unknown variant `Global`, expected `global` or "
            "`repository`");
}

// The unnamed stream closes at the end of its statement, so the body is on disk before the mode
// changes and before anything runs the script. The mode is replaced, not extended: the owner gets
// read, write and execute, others get nothing.
void write_script(const fs::path& file, const std::string& body) {
  std::ofstream(file) << "#!/bin/sh\n" << body;
  fs::permissions(file, fs::perms::owner_all);
}

TEST_F(RepositoryOpen, OpenPathHandsTheDesktopAnAbsolutePathOrTheFolderOfWhatWouldRun) {
  Session& s = *session;
  fs::path record = s.stubs() / "opened", exit_code = s.stubs() / "xdg-exit";
  // The stub appends its argument count and first argument, then exits with the number in
  // `exit_code`, or 0 if that file is absent. It records before it exits, so a failing run leaves
  // a line too.
  write_script(s.stubs() / "xdg-open", "printf '%s\\n' \"$#:$1\" >> '" + record.string() + "'\nexit $(cat '" +
                                           exit_code.string() + "' 2>/dev/null || echo 0)\n");
  fs::path dir = s.fresh_dir("open path");
  std::ofstream(dir / "a b.txt") << "x\n";
  write_script(dir / "tool.sh", "exit 0\n");
  std::ofstream(dir / "app.desktop") << "[Desktop Entry]\n";
  struct Case {
    std::string path;
    std::string handed;
  };
  // Padding is trimmed. An executable script and a `.desktop` launcher are swapped for their
  // folder, so that they are shown and not started. "-rf" becomes an absolute path under the
  // current directory and can no longer look like an option.
  const Case cases[] = {
      {"  " + (dir / "a b.txt").string() + "\n", (dir / "a b.txt").string()},
      {(dir / "tool.sh").string(), dir.string()},
      {(dir / "app.desktop").string(), dir.string()},
      {"-rf", (fs::current_path() / "-rf").string()},
  };
  for (const auto& c : cases) {
    // The stub appends, so a line left by the previous case would spoil the exact comparison
    // below.
    fs::remove(record);
    Reply r = s.call("rpc_open_path", Json{{"path", c.path}});
    ASSERT_TRUE(r.ok()) << c.path << ": " << *r.error;
    // The leading "1:" shows that a path with spaces arrived as one argument.
    EXPECT_EQ(read_file(record), "1:" + c.handed + "\n") << c.path;
  }
  // Clearing the record lets its absence prove that neither blank request started the stub.
  fs::remove(record);
  Reply blank = s.call("rpc_open_path", Json{{"path", " \t "}});
  EXPECT_EQ(blank.error, "Path is required");
  Reply blank_terminal = s.call("rpc_open_terminal", Json{{"path", ""}});
  EXPECT_EQ(blank_terminal.error, "Path is required");
  EXPECT_FALSE(fs::exists(record));
  // From here the stub exits with 3, and that number must show up in the message.
  std::ofstream(exit_code) << "3\n";
  Reply failed = s.call("rpc_open_path", Json{{"path", dir.string()}});
  EXPECT_EQ(failed.message, "Failed to open path: exit status: 3");
  // Left in place, this file would make the stub fail for later calls too.
  fs::remove(exit_code);
}

TEST_F(RepositoryOpen, TerminalStartsInTheFolder) {
  Session& s = *session;
  fs::path record = s.stubs() / "terminal-cwd";
  // The folder is written to a temporary name and then renamed, so once the record exists it is
  // complete. Writing it directly would let the wait below end on an empty file.
  write_script(s.stubs() / "terminal",
               "pwd > '" + record.string() + ".tmp' && mv '" + record.string() + ".tmp' '" + record.string() + "'\n");
  fs::path dir = s.fresh_dir("term folder");
  Reply r = s.call("rpc_open_terminal", Json{{"path", " " + dir.string() + " "}});
  ASSERT_TRUE(r.ok()) << *r.error;
  // The call may answer before the started script has finished, hence the wait with a limit of 20
  // seconds.
  EXPECT_TRUE(wait_until([&] { return fs::exists(record); }, std::chrono::seconds(20)));
  EXPECT_EQ(read_file(record), dir.string() + "\n");
  // A folder that does not exist is reported as an error of the call, with the system's own
  // wording.
  Reply missing = s.call("rpc_open_terminal", Json{{"path", (dir / "gone").string()}});
  EXPECT_EQ(missing.message, "Failed to open terminal: No such file or directory");
}

}  // namespace
}  // namespace ostrel::desktop::test
