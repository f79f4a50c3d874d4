// History pages and the history and status subscriptions through the harness, `git log` as the
// oracle.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "commands/history/history_commands.h"
#include "support/session.h"

namespace ostrel::desktop::test {
namespace {

namespace fs = std::filesystem;
using commands::Json;

class HistoryCommands : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    session = new Session();
    repo = new fs::path(session->make_repo("hist", {{"a.txt", "0\n"}}));
    Session& s = *session;
    // A side branch merged back, then enough commits for three batches: 121 commits in all.
    s.git(*repo, {"checkout", "-qb", "side"});
    s.git(*repo, {"commit", "-q", "--allow-empty", "-m", "side work"});
    s.git(*repo, {"checkout", "-q", "main"});
    s.git(*repo, {"merge", "-q", "--no-ff", "-m", "merge side", "side"});
    // fast-import keeps the fixture quick: 118 more commits on main.
    std::string head = s.git(*repo, {"rev-parse", "HEAD"});
    head.pop_back();
    std::ostringstream stream;
    for (int i = 0; i < 118; ++i) {
      std::string msg = "commit " + std::to_string(i);
      stream << "commit refs/heads/main\ncommitter T <t@example.com> " << 1704067200 + 60 * (i + 1) << " +0000\ndata "
             << msg.size() << "\n"
             << msg << "\n";
      if (i == 0) stream << "from " << head << "\n";
      stream << "\n";
    }
    s.git(*repo, {"fast-import", "--quiet", "--force"}, stream.str());
    s.git(*repo, {"reset", "-q", "--hard", "main"});
    id = new std::string(s.open(*repo));
  }
  static void TearDownTestSuite() {
    delete session;
    delete repo;
    delete id;
  }
  static Session* session;
  static fs::path* repo;
  static std::string* id;

  std::vector<std::string> git_log(const std::vector<std::string>& extra) {
    // The listing's order: by date, but never a commit before its children.
    std::vector<std::string> args{"log", "--format=%H", "--date-order"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::istringstream lines(session->git(*repo, args));
    std::vector<std::string> out;
    for (std::string l; std::getline(lines, l);) out.push_back(l);
    return out;
  }
  static std::vector<std::string> ids(const Json& list) {
    std::vector<std::string> out;
    for (const auto& e : list) out.push_back(e["commit_id"].get<std::string>());
    return out;
  }
};
Session* HistoryCommands::session = nullptr;
fs::path* HistoryCommands::repo = nullptr;
std::string* HistoryCommands::id = nullptr;

TEST_F(HistoryCommands, PagesListWhatGitLogLists) {
  Session& s = *session;
  struct Case {
    Json extra;
    std::vector<std::string> git_args;
  };
  std::string side = s.git(*repo, {"rev-parse", "side"});
  side.pop_back();
  const Case cases[] = {
      {Json::object(), {"-n", "50", "HEAD"}},  // the page's default limit is 50
      {Json{{"limit", 200}}, {"-n", "200", "HEAD"}},
      {Json{{"limit", 1}, {"revision", "HEAD"}}, {"-n", "1", "HEAD"}},
      {Json{{"limit", 10}, {"revision", "side"}}, {"-n", "10", "side"}},
      {Json{{"limit", 10}, {"pageToken", side}}, {"-n", "10", side}},
  };
  for (const auto& c : cases) {
    Json args = c.extra;
    args["repoId"] = *id;
    Reply page = s.call("rpc_history_fetch_page", args);
    ASSERT_TRUE(page.ok()) << args.dump() << ": " << *page.error;
    EXPECT_EQ(ids(page.result), git_log(c.git_args)) << args.dump();
  }
  // The merge record names both parents, in git's order.
  Reply all = s.call("rpc_history_fetch_page", Json{{"repoId", *id}, {"limit", 200}});
  ASSERT_TRUE(all.ok());
  std::string parents = s.git(*repo, {"log", "-1", "--merges", "--format=%H %P"});
  std::istringstream words(parents);
  std::string merge, p1, p2;
  words >> merge >> p1 >> p2;
  bool seen = false;
  for (const auto& e : all.result)
    if (e["commit_id"] == merge) {
      seen = true;
      EXPECT_TRUE(e["is_merge"].get<bool>());
      EXPECT_EQ(e["parents"], Json::array({p1, p2}));
    }
  EXPECT_TRUE(seen);
}

TEST_F(HistoryCommands, SubscriptionSendsBatchesOfFiftyAndReusesARunningStream) {
  Session& s = *session;
  Reply sub = s.call("subscribe_history", Json{{"repoId", *id}, {"limit", 120}});
  ASSERT_TRUE(sub.ok()) << *sub.error;
  std::vector<std::size_t> sizes;
  std::vector<std::string> streamed;
  while (streamed.size() < 120) {
    Json batch = s.next_event("history:update_batch");
    ASSERT_TRUE(batch.is_array()) << "after " << streamed.size();
    sizes.push_back(batch.size());
    for (const auto& c : ids(batch)) streamed.push_back(c);
  }
  EXPECT_EQ(sizes, (std::vector<std::size_t>{50, 50, 20}));
  EXPECT_EQ(streamed, git_log({"-n", "120", "HEAD"}));
}

TEST_F(HistoryCommands, SubscriptionKeyJoinsFourPartsAndDefaultsTheLimit) {
  using commands::history::history_subscription_key;
  EXPECT_EQ(history_subscription_key("r", std::nullopt, std::nullopt, std::nullopt),
            history_subscription_key("r", 100, std::string(), std::string()));
  EXPECT_EQ(history_subscription_key("r", 7, std::string("t"), std::string("v")), std::string("r\0"
                                                                                              "7\0t\0v",
                                                                                              7));
  EXPECT_NE(history_subscription_key("r", 100, std::string("a"), std::string()),
            history_subscription_key("r", 100, std::string(), std::string("a")));
}

TEST_F(HistoryCommands, BadArgumentsAnswerBeforeAnythingIsSent) {
  Session& s = *session;
  struct Case {
    const char* cmd;
    Json args;
    const char* key;
  };
  const Case cases[] = {
      {"rpc_history_fetch_page", Json{{"repoId", *id}, {"limit", 12.0}}, "limit"},
      {"rpc_history_fetch_page", Json{{"repoId", *id}, {"limit", -1}}, "limit"},
      {"rpc_history_fetch_page", Json{{"repoId", *id}, {"limit", 4294967296}}, "limit"},
      {"subscribe_history", Json{{"repoId", *id}, {"revision", 5}}, "revision"},
      {"subscribe_history", Json{{"repoId", 1}}, "repoId"},
      {"subscribe_status", Json::object(), "repoId"},
  };
  for (const auto& c : cases) {
    Reply r = s.call(c.cmd, c.args);
    ASSERT_FALSE(r.ok()) << c.args.dump();
    EXPECT_THAT(*r.error,
                ::testing::StartsWith(std::string("invalid args `") + c.key + "` for command `" + c.cmd + "`: "))
        << c.args.dump();
  }
  Reply unknown = s.call("rpc_history_fetch_page", Json{{"repoId", "nope"}});
  ASSERT_FALSE(unknown.ok());
  EXPECT_THAT(unknown.described(), ::testing::StartsWith("status: "));
  Reply bad_rev = s.call("rpc_history_fetch_page", Json{{"repoId", *id}, {"revision", "no-such-branch"}});
  ASSERT_FALSE(bad_rev.ok());
  EXPECT_THAT(bad_rev.described(), ::testing::StartsWith("status: "));
}

TEST_F(HistoryCommands, StatusSubscriptionFollowsEditsAfterASnapshot) {
  Session& s = *session;
  ASSERT_TRUE(s.call("rpc_repo_get_status", Json{{"repoId", *id}}).ok());
  ASSERT_TRUE(s.call("subscribe_status", Json{{"repoId", *id}}).ok());
  ASSERT_TRUE(s.call("subscribe_status", Json{{"repoId", *id}}).ok());  // reused: no second stream
  std::ofstream(*repo / "a.txt") << "changed\n";
  // Events until the edit shows up; every event is for this repository.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  bool seen = false;
  while (!seen && std::chrono::steady_clock::now() < deadline) {
    Json ev = s.next_event("status:update", std::chrono::seconds(30));
    ASSERT_TRUE(ev.is_object());
    EXPECT_EQ(ev["repoId"], *id);
    for (const auto& c : ev["changes"]) seen = seen || (c["path"] == "a.txt" && c["staged"] == false);
  }
  EXPECT_TRUE(seen);
  s.git(*repo, {"checkout", "--", "a.txt"});
}

TEST_F(HistoryCommands, CommitDetailsCarryAMessageOfManyPartsWhole) {
  Session& s = *session;
  fs::path long_message = s.make_repo("long-message", {{"a.txt", "1\n"}});
  // Longer than the service sends at once, and of two-byte characters, so a part may end inside one.
  std::string message = "subject\n\n";
  while (message.size() < 1'300'000) message += "\xc3\xa9t\xc3\xa9 line " + std::to_string(message.size()) + "\n";
  s.git(long_message, {"commit", "-q", "--allow-empty", "--cleanup=verbatim", "-F", "-"}, message);
  Reply details = s.call("rpc_commit_details", Json{{"repoId", s.open(long_message)}, {"commitSha", "HEAD"}});
  ASSERT_TRUE(details.ok()) << *details.error;
  EXPECT_EQ(details.result["message"].get<std::string>(),
            s.git(long_message, {"log", "-1", "--format=%B"}).substr(0, message.size()));
  EXPECT_EQ(details.result["message"].get<std::string>().size(), message.size());
}

TEST_F(HistoryCommands, CommitDetailsReflogTreeAndDistributionAgreeWithGit) {
  Session& s = *session;
  fs::path views = s.make_repo("views", {{"a.txt", "1\n2\n3\n"}, {"dir/b.txt", "b\n"}, {"dir/sub/c.txt", "c\n"}});
  std::ofstream(views / "a.txt") << "1\nzwei\n3\n4\n";
  std::ofstream(views / "data.bin", std::ios::binary) << std::string("\0\1\2\3", 4);
  fs::remove(views / "dir/b.txt");
  s.git(views, {"add", "-A"});
  s.git(views, {"commit", "-qm", "second\n\nwith a body"});
  std::string vid = s.open(views);

  // Details of HEAD against `git show --numstat`.
  Reply details = s.call("rpc_commit_details", Json{{"repoId", vid}, {"commitSha", "HEAD"}});
  ASSERT_TRUE(details.ok()) << *details.error;
  EXPECT_EQ(details.result["sha"], "HEAD");
  EXPECT_EQ(details.result["message"].get<std::string>().substr(0, 6), "second");
  EXPECT_EQ(details.result["author"], "T");
  std::map<std::string, std::pair<std::string, std::string>> expected, answered;
  std::istringstream numstat(s.git(views, {"show", "--numstat", "--format=", "--no-renames", "HEAD"}));
  for (std::string add, del, path; numstat >> add >> del >> path;) expected[path] = {add, del};
  for (const auto& f : details.result["files"]) {
    bool binary = f["binary"].get<bool>();
    answered[f["path"].get<std::string>()] = {binary ? "-" : std::to_string(f["additions"].get<int>()),
                                              binary ? "-" : std::to_string(f["deletions"].get<int>())};
  }
  EXPECT_EQ(answered, expected);
  EXPECT_EQ(details.result["filesTotal"], expected.size());
  // A window of the list, as the page asks for it while scrolling: from an offset, so many.
  Reply window =
      s.call("rpc_commit_details", Json{{"repoId", vid}, {"commitSha", "HEAD"}, {"filesOffset", 1}, {"filesLimit", 1}});
  ASSERT_TRUE(window.ok()) << *window.error;
  ASSERT_EQ(window.result["files"].size(), 1u);
  EXPECT_EQ(window.result["files"][0], details.result["files"][1]);
  EXPECT_EQ(window.result["filesTotal"], expected.size());
  for (const auto& f : details.result["files"]) {
    const std::string path = f["path"];
    EXPECT_EQ(f["status"], path == "a.txt" ? "modified" : path == "data.bin" ? "added" : "deleted") << path;
  }
  // Against a named base: the first commit's own files compared with itself.
  Reply same =
      s.call("rpc_commit_details", Json{{"repoId", vid}, {"commitSha", "HEAD~1"}, {"baseCommitSha", "HEAD~1"}});
  ASSERT_TRUE(same.ok()) << *same.error;
  EXPECT_EQ(same.result["files"], Json::array());

  // Reflog of HEAD, default limit, against `git reflog`.
  Reply reflog = s.call("rpc_repo_list_reflog", Json{{"repoId", vid}, {"refName", nullptr}});
  ASSERT_TRUE(reflog.ok()) << *reflog.error;
  std::vector<std::string> new_ids;
  for (const auto& e : reflog.result) new_ids.push_back(e["new_commit"].get<std::string>());
  std::istringstream rl(s.git(views, {"reflog", "-n", "12", "--format=%H", "HEAD"}));
  std::vector<std::string> git_ids;
  for (std::string l; std::getline(rl, l);) git_ids.push_back(l);
  EXPECT_EQ(new_ids, git_ids);

  // One folder level against `git ls-tree`.
  Reply tree = s.call("rpc_get_tree_list", Json{{"repoId", vid}, {"commitSha", "HEAD~1"}, {"path", "dir"}});
  ASSERT_TRUE(tree.ok()) << *tree.error;
  std::set<std::string> listed, git_listed;
  for (const auto& e : tree.result)
    listed.insert(e["kind"].get<std::string>() + " " + e["id"].get<std::string>() + " " + e["name"].get<std::string>());
  std::istringstream lt(s.git(views, {"ls-tree", "HEAD~1:dir"}));
  for (std::string mode, kind, oid, name; lt >> mode >> kind >> oid >> name;)
    git_listed.insert(kind + " " + oid + " " + name);
  EXPECT_EQ(listed, git_listed);

  // Commits per UTC day of the long history, oldest day first.
  Reply dist = s.call("rpc_get_commit_distribution", Json{{"repoId", *id}});
  ASSERT_TRUE(dist.ok()) << *dist.error;
  std::map<std::int64_t, std::uint32_t> days;
  std::istringstream ct(s.git(*repo, {"log", "--format=%ct", "--all"}));
  for (std::int64_t t; ct >> t;) ++days[t - t % 86400];
  Json buckets = Json::array();
  for (const auto& [day, count] : days) buckets.push_back(Json{{"timestamp", day}, {"count", count}});
  EXPECT_EQ(dist.result, buckets);

  Reply bad = s.call("rpc_repo_list_reflog", Json{{"repoId", vid}, {"limit", 2.5}});
  ASSERT_FALSE(bad.ok());
  EXPECT_THAT(*bad.error, ::testing::StartsWith("invalid args `limit` for command `rpc_repo_list_reflog`: "));
  Reply unknown_rev = s.call("rpc_commit_details", Json{{"repoId", vid}, {"commitSha", "no-such"}});
  ASSERT_FALSE(unknown_rev.ok());
  EXPECT_THAT(unknown_rev.described(), ::testing::StartsWith("status: "));
}

}  // namespace
}  // namespace ostrel::desktop::test
