// Status and change-detection reads through the harness against git on the same repository.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "support/session.h"

namespace ostrel::desktop::test {
namespace {

namespace fs = std::filesystem;
using commands::Json;

// The tests below share one session and one temporary directory, so each gives its repositories
// names no other test uses.
class StatusReads : public SessionSuite {};

// (path, staged) of each record git's machine status lists.
std::set<std::pair<std::string, bool>> git_entries(Session& s, const fs::path& repo) {
  // With -z git ends records with a NUL and leaves unusual paths unquoted. Asking for all
  // untracked files names each file in a new folder instead of the folder alone.
  return status_entries(s.git(repo, {"status", "--porcelain=v2", "-z", "--untracked-files=all"}));
}

// Pairing the path with the staged flag lets one file appear twice, once for its staged and once
// for its unstaged change. A set ignores order and swallows duplicates, so a test that cares about
// repeats has to compare sizes too.
std::set<std::pair<std::string, bool>> answered_entries(const Json& payload) {
  std::set<std::pair<std::string, bool>> out;
  for (const auto& c : payload["changes"]) out.emplace(c["path"].get<std::string>(), c["staged"].get<bool>());
  return out;
}

// The steps build on each other in one repository and must keep their order: each edit starts from
// the tree and index the previous one left. The last one commits everything, which brings the
// expected set back to empty.
TEST_F(StatusReads, SnapshotAndSummaryAgreeWithGitAfterEachEdit) {
  Session& s = *session;
  fs::path repo = s.make_repo("edits", {{"a.txt", "a\n"}, {"b.txt", "b\n"}, {"dir/c.txt", "c\n"}});
  std::string id = s.open(repo);
  struct Step {
    const char* name;
    std::function<void()> edit;
  };
  const Step steps[] = {
      {"clean", [] {}},
      {"modified", [&] { std::ofstream(repo / "a.txt") << "a2\n"; }},
      {"untracked in a folder", [&] { std::ofstream(repo / "dir/new.txt") << "n\n"; }},
      {"staged and modified again",
       [&] {
         // The index now holds "a2" while the file goes on to hold "a3", so a.txt has a staged and
         // an unstaged change at once.
         s.git(repo, {"add", "a.txt"});
         std::ofstream(repo / "a.txt") << "a3\n";
       }},
      {"deleted", [&] { fs::remove(repo / "b.txt"); }},
      {"staged deletion and new file",
       [&] {
         // This stages the newest a.txt, the removal of b.txt and dir/new.txt together, leaving no
         // unstaged change behind.
         s.git(repo, {"add", "-A"});
       }},
      {"committed",
       [&] {
         s.git(repo, {"commit", "-qm", "second"});
       }},
  };
  for (const auto& step : steps) {
    step.edit();
    // The service's status follows the tree through its watcher: a snapshot taken right after an
    // edit may precede it, so ask again until it agrees or the deadline passes.
    auto expected = git_entries(s, repo);
    Reply status;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Asks at least once. A failed answer ends the loop at once, and a passed deadline leaves the
    // last mismatching answer for the checks below to report.
    do status = s.call("rpc_repo_get_status", Json{{"repoId", id}});
    while (status.ok() && answered_entries(status.result) != expected && std::chrono::steady_clock::now() < deadline);
    ASSERT_TRUE(status.ok()) << step.name << ": " << *status.error;
    EXPECT_EQ(answered_entries(status.result), expected) << step.name;
    EXPECT_EQ(status.result["repoId"], id);
    EXPECT_EQ(status.result["replace"], true);
    EXPECT_FALSE(status.result.contains("removedPaths"));
    std::vector<std::string> keys;
    for (auto it = status.result.begin(); it != status.result.end(); ++it) keys.push_back(it.key());
    // Comparing the key list as a vector pins the order of the fields as well as their names, so
    // an added, missing or moved field fails here.
    EXPECT_EQ(keys, (std::vector<std::string>{"repoId", "seq", "changes", "headRef", "replace"}));

    Reply summary = s.call("rpc_repo_get_status_summary", Json{{"repoId", id}});
    ASSERT_TRUE(summary.ok()) << *summary.error;
    EXPECT_EQ(summary.result["repoId"], id);
    EXPECT_EQ(summary.result["dirty"], !expected.empty()) << step.name;
    // Only whether the count is zero is compared, not the number itself. The test of 100,000
    // changes checks an exact count, where each file has a single change.
    EXPECT_EQ(summary.result["changeCount"].get<std::size_t>() == 0, expected.empty()) << step.name;
  }
}

// 100,000 committed files, every one then modified: a status far larger than one message.
TEST_F(StatusReads, HundredThousandChangesReachThePageWhole) {
  Session& s = *session;
  fs::path repo = s.fresh_dir("all-modified");
  // The branch is named so that HEAD already points at refs/heads/main, the ref the import stream
  // fills.
  s.git(repo, {"init", "-q", "-b", "main"});
  constexpr int kFiles = 100000;
  // Spreads the files over 1,000 folders of 100 each: file 1234 becomes folder-234/file-1234.txt.
  auto name = [](int i) { return "folder-" + std::to_string(i % 1000) + "/file-" + std::to_string(i) + ".txt"; };
  std::string stream;
  for (int i = 0; i < kFiles; ++i) {
    std::string data = "line " + std::to_string(i) + "\n";
    stream += "blob\nmark :" + std::to_string(i + 1) + "\ndata " + std::to_string(data.size()) + "\n" + data + "\n";
  }
  stream += "commit refs/heads/main\ncommitter T <t@example.com> 1700000000 +0000\ndata 4\nbig\n";
  // Each row ties a path to the blob written under the same number plus one, so this loop and the
  // one above must use the same offset.
  for (int i = 0; i < kFiles; ++i) stream += "M 100644 :" + std::to_string(i + 1) + " " + name(i) + "\n";
  stream += "\n";
  s.git(repo, {"fast-import", "--quiet"}, stream);
  // fast-import writes objects and the ref but neither the index nor the working tree. Without
  // this reset the files would not be on disk to modify.
  s.git(repo, {"reset", "-q", "--hard", "main"});
  // Appending makes every file longer, so git sees the change from the size and does not depend on
  // timestamps.
  for (int i = 0; i < kFiles; ++i) std::ofstream(repo / name(i), std::ios::app) << "modified\n";
  auto expected = git_entries(s, repo);
  // Makes sure the comparison below is about the full number of changes and not a smaller set that
  // happens to agree.
  ASSERT_EQ(expected.size(), static_cast<std::size_t>(kFiles));
  std::string id = s.open(repo);

  // The cold status of every change, gathered window by window, takes minutes on a machine
  // running many suites; its speed is the bench's to judge.
  Reply status = s.call_within("rpc_repo_get_status", Json{{"repoId", id}}, std::chrono::seconds(600));
  ASSERT_TRUE(status.ok()) << *status.error;
  // The size is compared before the sets because a change listed twice would vanish in the set.
  EXPECT_EQ(status.result["changes"].size(), expected.size());
  EXPECT_EQ(answered_entries(status.result), expected);
  EXPECT_EQ(status.result["replace"], true);
  Reply summary = s.call("rpc_repo_get_status_summary", Json{{"repoId", id}});
  ASSERT_TRUE(summary.ok()) << *summary.error;
  EXPECT_EQ(summary.result["changeCount"], kFiles);

  // The stream's first event is the whole list too.
  ASSERT_TRUE(s.call("subscribe_status", Json{{"repoId", id}}).ok());
  // An event that arrives before the subscribe answer is not lost: call() queues it and
  // next_event() looks in the queue first. A timeout yields null, which the is_object() check
  // catches.
  Json ev = s.next_event("status:update", std::chrono::seconds(300));
  ASSERT_TRUE(ev.is_object());
  EXPECT_EQ(ev["repoId"], id);
  EXPECT_EQ(answered_entries(ev), expected);
}

TEST_F(StatusReads, FolderOfHundredThousandEntriesIsListedWhole) {
  Session& s = *session;
  fs::path repo = s.fresh_dir("wide-folder");
  s.git(repo, {"init", "-q", "-b", "main"});
  // mktree takes a wide folder at once, where fast-import's costs grow with the square of it.
  auto line = [&](const std::vector<std::string>& args, const std::string& input) {
    std::string out = s.git(repo, args, input);
    // git ends its output with a newline, which has to go before the id can be put into another
    // command.
    return out.substr(0, out.find('\n'));
  };
  std::string blob = line({"hash-object", "-w", "--stdin"}, "x\n");
  std::string rows;
  // Rows are in numeric order, but mktree sorts them by bytes, so entry-10.txt ends up ahead of
  // entry-2.txt. That is why the expected list is read back from git instead of built from this
  // loop.
  for (int i = 0; i < 100000; ++i) rows += "100644 blob " + blob + "\tentry-" + std::to_string(i) + ".txt\n";
  std::string wide = line({"mktree"}, rows);
  std::string top = line({"mktree"}, "040000 tree " + wide + "\twide\n");
  // commit-tree makes a commit without a parent and update-ref points main at it. Index and
  // working tree stay empty, so the listing has to come from the commit's tree.
  s.git(repo, {"update-ref", "refs/heads/main", line({"commit-tree", top, "-m", "wide"}, "")});
  // The trailing slash lists the folder's contents, with names such as wide/entry-0.txt, instead
  // of the folder's own entry.
  std::string listed = s.git(repo, {"ls-tree", "--name-only", "main", "wide/"});
  std::vector<std::string> expected;
  for (std::size_t pos = 0; pos < listed.size();) {
    std::size_t end = listed.find('\n', pos);
    expected.push_back(listed.substr(pos, end - pos));
    // Every name ends with a newline, so this lands on the next name and, after the last one, on
    // listed.size(), which ends the loop.
    pos = end + 1;
  }
  ASSERT_EQ(expected.size(), 100000u);
  std::string id = s.open(repo);
  Reply tree = s.call("rpc_get_tree_list", Json{{"repoId", id}, {"commitSha", "main"}, {"path", "wide"}});
  ASSERT_TRUE(tree.ok()) << *tree.error;
  std::vector<std::string> paths;
  for (const auto& e : tree.result) paths.push_back(e["path"].get<std::string>());
  // Both sides are vectors, so the order of the entries has to match git's too.
  EXPECT_EQ(paths, expected);
}

TEST_F(StatusReads, EpochIsTheFirstCommitTimeAndTheFingerprintFollowsHistory) {
  Session& s = *session;
  fs::path repo = s.make_repo("epoch", {{"a.txt", "a\n"}});
  std::string id = s.open(repo);
  Reply epoch = s.call("rpc_get_repo_epoch", Json{{"repoId", id}});
  ASSERT_TRUE(epoch.ok()) << *epoch.error;
  ASSERT_TRUE(epoch.result.is_number_integer());
  std::string first = s.git(repo, {"log", "--reverse", "--format=%ct"});
  // The session pins the committer date to the start of 2024 UTC, so both sides are 1704067200.
  // stoll stops at the newline after the first number.
  EXPECT_EQ(epoch.result.get<std::int64_t>(), std::stoll(first));

  Reply before = s.call("rpc_get_history_fingerprint", Json{{"repoId", id}});
  ASSERT_TRUE(before.ok()) << *before.error;
  ASSERT_TRUE(before.result.is_string());
  EXPECT_EQ(s.call("rpc_get_history_fingerprint", Json{{"repoId", id}}).result, before.result);
  // An empty commit keeps the same files, and the pinned date gives it the same time as the first.
  // A fingerprint made of file contents or commit times alone would not change, and there is no
  // retry, so the next read must already show it.
  s.git(repo, {"commit", "-q", "--allow-empty", "-m", "more"});
  Reply after = s.call("rpc_get_history_fingerprint", Json{{"repoId", id}});
  ASSERT_TRUE(after.ok()) << *after.error;
  EXPECT_NE(after.result, before.result);
}

TEST_F(StatusReads, ArgumentErrorsAndUnknownIdsAnswerTheirTexts) {
  Session& s = *session;
  for (const char* cmd :
       {"rpc_repo_get_status", "rpc_repo_get_status_summary", "rpc_get_repo_epoch", "rpc_get_history_fingerprint"}) {
    Reply missing = s.call(cmd, Json::object());
    ASSERT_FALSE(missing.ok()) << cmd;
    // The whole text is compared, with the command's name appearing twice in it.
    EXPECT_EQ(*missing.error, std::string("invalid args `repoId` for command `") + cmd + "`: command " + cmd +
                                  " missing required key repoId");
    // The key is present this time, so the expected failure is a status with a code. The code is
    // not in the error text, so described() is used.
    Reply unknown = s.call(cmd, Json{{"repoId", ""}});
    ASSERT_FALSE(unknown.ok()) << cmd;
    EXPECT_THAT(unknown.described(), ::testing::StartsWith("status: NotFound, message: ")) << cmd;
  }
}

TEST_F(StatusReads, RadarAndAheadBehindCountAsGitRevListDoes) {
  Session& s = *session;
  fs::path seed = s.make_repo("radar-seed", {{"a.txt", "a\n"}});
  fs::path bare = s.stack().dir / "radar-upstream.git";
  s.git(seed, {"clone", "-q", "--bare", seed.string(), bare.string()});
  fs::path ours = s.stack().dir / "radar-ours", theirs = s.stack().dir / "radar-theirs";
  s.git(s.stack().dir, {"clone", "-q", "file://" + bare.string(), ours.string()});
  s.git(s.stack().dir, {"clone", "-q", "file://" + bare.string(), theirs.string()});
  // The messages must differ between the two clones: with equal parent, tree and dates, equal
  // messages could give both sides the same commit ids and nothing would diverge.
  for (int i = 0; i < 3; ++i) s.git(theirs, {"commit", "-q", "--allow-empty", "-m", "theirs " + std::to_string(i)});
  s.git(theirs, {"push", "-q", "origin", "main"});
  for (int i = 0; i < 2; ++i) s.git(ours, {"commit", "-q", "--allow-empty", "-m", "ours " + std::to_string(i)});
  // Fetching moves origin/main without merging, which leaves the clone 2 commits ahead and 3
  // behind.
  s.git(ours, {"fetch", "-q"});
  // The left number counts commits only HEAD has and the right one those only the upstream has,
  // hence ahead is read before behind.
  std::string counts = s.git(ours, {"rev-list", "--left-right", "--count", "HEAD...@{u}"});
  std::istringstream words(counts);
  int ahead = 0, behind = 0;
  words >> ahead >> behind;
  ASSERT_EQ(ahead, 2);
  ASSERT_EQ(behind, 3);
  std::string id = s.open(ours), seed_id = s.open(seed);

  Reply ab = s.call("rpc_get_ahead_behind", Json{{"repoId", id}});
  ASSERT_TRUE(ab.ok()) << *ab.error;
  EXPECT_EQ(ab.result["ahead"], ahead);
  EXPECT_EQ(ab.result["behind"], behind);
  EXPECT_THAT(ab.result["upstream"].get<std::string>(), ::testing::HasSubstr("origin/main"));

  // Mixes a diverged clone, a repository without a remote, a repeated id and an unknown one. The
  // answer must keep the order and the repeat, and the unknown id must fail in its own entry
  // without failing the call.
  Reply radar = s.call("rpc_repo_get_radar", Json{{"repoIds", {id, seed_id, id, "nope"}}});
  ASSERT_TRUE(radar.ok()) << *radar.error;
  ASSERT_EQ(radar.result["entries"].size(), 4u);
  EXPECT_EQ(radar.result["scanned_count"], 4);
  const Json& first = radar.result["entries"][0];
  EXPECT_EQ(first["repo_id"], id);
  EXPECT_EQ(first["ahead"], ahead);
  EXPECT_EQ(first["behind"], behind);
  EXPECT_EQ(first["has_upstream"], true);
  EXPECT_EQ(radar.result["entries"][1]["has_upstream"], false);
  EXPECT_EQ(radar.result["entries"][2]["repo_id"], id);
  EXPECT_NE(radar.result["entries"][3]["error"], "");
  // Only a lower bound: the unknown id has to count as failed, and whether the repository without
  // an upstream does is left open.
  EXPECT_GE(radar.result["failed_count"].get<int>(), 1);

  Reply bad = s.call("rpc_repo_get_radar", Json{{"repoIds", {id}}, {"maxConcurrency", -1}});
  ASSERT_FALSE(bad.ok());
  EXPECT_THAT(*bad.error, ::testing::StartsWith("invalid args `maxConcurrency` for command `rpc_repo_get_radar`: "));
}

}  // namespace
}  // namespace ostrel::desktop::test
