// The sidecar's answers beside the git service's on one repository, where both are asked the same
// question: a history with two merges, a branch whose upstream conflicts with it, and 60,000
// references. An agent and the interface must not disagree about what that repository holds.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "history/page.h"
#include "localgit/radar_entry.h"
#include "localgit/read_tools.h"
#include "radar/radar.h"
#include "repo/registry.h"
#include "status/invalidate.h"
#include "tests/support/fixture.h"
#include "tools/catalogue.h"

namespace ostrel::mcp_sidecar {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;
namespace v1 = gitclient::v1;
using git_core::testing::git;

// Both sides' git children read no user or system configuration.
class NoUserGitConfiguration : public ::testing::Environment {
 public:
  // The variables are inherited by every git child started later. HOME points at a fresh
  // directory, so a configuration file in the real home is not picked up either.
  void SetUp() override {
    ::setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
    ::setenv("GIT_CONFIG_GLOBAL", git_core::testing::empty_global_config().c_str(), 1);
    ::setenv("HOME", home_.path.c_str(), 1);
  }

 private:
  // Kept as a member so that the directory lasts as long as HOME names it.
  git_core::testing::TempDir home_;
};
// Registered during static initialization, before the tests run; the variable exists only to make
// that call happen. GoogleTest takes ownership of the environment object.
[[maybe_unused]] const auto* const kNoUserGitConfiguration =
    ::testing::AddGlobalTestEnvironment(new NoUserGitConfiguration);

// A fast-import stream of commits, each a minute after the one before, so every order of the
// listing agrees (no child is older than its parent).
struct History {
  std::string stream;
  // The last mark handed out. The first commit gets 1, which leaves 0 free to mean "no parent" in
  // commit.
  int marks = 0;

  // Appends one commit record and returns its mark, for use as a later from or merge. With from 0
  // no parent is written, which makes a root only while the ref is new to the stream. The tree
  // starts as that of the from commit, so files lists just what changes.
  int commit(const std::string& ref, int from, int merge, const std::map<std::string, std::string>& files) {
    const int mark = ++marks;
    const std::string message = "commit " + std::to_string(mark) + (merge ? " (merge)" : "") + "\n";
    // The mark sets the time: mark 1 gives 1700000060 and mark 2 gives 1700000120. A parent must
    // have its mark before its child can name it, so it is always older.
    const std::string when = std::to_string(1700000000 + mark * 60) + " +0000";
    stream += "commit " + ref + "\nmark :" + std::to_string(mark) + "\n";
    stream += "author Ada Author <ada@example.com> " + when + "\n";
    stream += "committer Cy Committer <cy@example.com> " + when + "\n";
    // The count is in bytes and must match exactly, the newline included: "commit 1" with its line
    // feed is 9.
    stream += "data " + std::to_string(message.size()) + "\n" + message;
    if (from) stream += "from :" + std::to_string(from) + "\n";
    if (merge) stream += "merge :" + std::to_string(merge) + "\n";
    for (const auto& [path, text] : files) {
      // The line feed added after the text lies outside the count; fast-import accepts it as a
      // separator. For "b\n" the record says 2 and three bytes follow.
      stream += "M 100644 inline " + path + "\ndata " + std::to_string(text.size()) + "\n" + text + "\n";
    }
    return mark;
  }
};

struct Repository {
  git_core::testing::TempDir dir;
  // Initialized from dir, so it has to stay declared after it.
  fs::path path = dir.path / "r";
};

// main: a root, then a line of commits with two feature branches merged in; origin/main and main
// each change the first line of a.txt after their shared tip. Beside them a branch one commit
// ahead of main, one that merges cleanly, an unrelated root and 60,000 more branches in
// packed-refs.
void build(const fs::path& repo) {
  fs::create_directories(repo);
  git(repo, {"init", "-q", "-b", "main"});
  History h;
  const std::string lines = "2\n3\n4\n5\n6\n7\n8\n";
  int tip = h.commit("refs/heads/main", 0, 0, {{"a.txt", "1\n" + lines}, {"b.txt", "b\n"}});
  int fork = 0;
  for (int i = 0; i < 40; ++i) {
    // Remembers the tip from before this round's commit. The branch made at round 12 therefore
    // leaves main six commits back, and so does the one at round 30, which gives both merges real
    // parallel history.
    if (i == 7 || i == 25) fork = tip;
    tip = h.commit("refs/heads/main", tip, 0, {{"log.txt", std::to_string(i) + "\n"}});
    if (i == 12 || i == 30) {
      int side = fork;
      for (int j = 0; j < 4; ++j)
        side = h.commit("refs/heads/feature/" + std::to_string(i), side, 0,
                        {{"feature/" + std::to_string(i) + "-" + std::to_string(j) + ".txt", "f\n"}});
      // The merge line adds a second parent but no files: the tree stays that of main's tip, so
      // the feature files never appear on main.
      tip = h.commit("refs/heads/main", tip, side, {});
    }
  }
  const int shared = tip;
  // Against the shared tip this side changes a.txt and b.txt, while main changes only a.txt. The
  // first line of a.txt thus conflicts, and b.txt merges without trouble.
  h.commit("refs/remotes/origin/main", shared, 0, {{"a.txt", "THEIRS\n" + lines}, {"b.txt", "theirs\n"}});
  const int ours = h.commit("refs/heads/main", shared, 0, {{"a.txt", "OURS\n" + lines}});
  h.commit("refs/heads/ahead", ours, 0, {{"ahead.txt", "ahead\n"}});
  h.commit("refs/heads/clean", shared, 0, {{"clean.txt", "clean\n"}});
  h.commit("refs/heads/orphan", 0, 0, {{"z.txt", "z\n"}});
  git(repo, {"fast-import", "--quiet"}, h.stream);
  // fast-import writes objects and refs only; this fills the index and the working tree, without
  // which the repository would look dirty.
  git(repo, {"reset", "-q", "--hard", "main"});
  git(repo, {"config", "remote.origin.url", (repo.parent_path() / "nowhere.git").string()});
  // This rule maps refs/heads/main to refs/remotes/origin/main. Together with the two branch.main
  // settings it makes that ref main's upstream, though nothing is ever fetched here.
  git(repo, {"config", "remote.origin.fetch", "+refs/heads/*:refs/remotes/origin/*"});
  git(repo, {"config", "branch.main.remote", "origin"});
  git(repo, {"config", "branch.main.merge", "refs/heads/main"});
  // Moves the seven refs made so far into packed-refs, so that the read below finds them all
  // before the file is rewritten.
  git(repo, {"pack-refs", "--all"});

  std::vector<std::string> commits = git_core::testing::nonempty_lines(git(repo, {"rev-list", "main"}));
  std::vector<std::string> refs;
  std::ifstream packed(repo / ".git" / "packed-refs");
  for (std::string line; std::getline(packed, line);)
    if (!line.empty() && line[0] != '#') refs.push_back(line);
  for (int i = 0; i < 60000; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "refs/heads/bulk/b%05d", i);
    // The bulk branches cycle through main's commits, newest first, so each of them points at
    // something main already contains. b00017 gets entry 17 of the list.
    refs.push_back(commits[static_cast<std::size_t>(i) % commits.size()] + " " + name);
  }
  // A line is 40 hex digits, a space and the ref name, so the name starts at offset 41. The header
  // written below declares the file sorted, and git may search it by bisection; lines out of order
  // could then be missed.
  std::sort(refs.begin(), refs.end(),
            [](const std::string& a, const std::string& b) { return a.substr(41) < b.substr(41); });
  std::ofstream out(repo / ".git" / "packed-refs", std::ios::trunc);
  out << "# pack-refs with: peeled fully-peeled sorted \n";
  for (const auto& line : refs) out << line << "\n";
}

// Calls the local tool directly, without JSON-RPC or auditing, and returns the "data" part of its
// payload. A failed call is recorded as a test failure and gives null. The checks are EXPECT
// because ASSERT cannot be used in a function that returns a value.
json sidecar_tool(const char* tool, const json& args, const fs::path& repo) {
  auto kind = tools::tool_from_name(tool);
  EXPECT_TRUE(kind.has_value()) << tool;
  auto outcome = localgit::local_tool_payload(*kind, args, repo.string());
  EXPECT_TRUE(std::holds_alternative<json>(outcome)) << tool << " " << args.dump();
  return std::holds_alternative<json>(outcome) ? std::get<json>(outcome)["data"] : json();
}

// The repository is built once for the whole suite, while each test gets its own service and
// registers the repository with it. A test that changes the repository must therefore put it back.
struct Agreement : ::testing::Test {
  static void SetUpTestSuite() {
    repository = new Repository;
    build(repository->path);
  }
  static void TearDownTestSuite() {
    delete repository;
    repository = nullptr;
  }
  static Repository* repository;

  git_core::testing::ServiceFixture service;
  fs::path repo = repository->path;
  // Depends on both service and repo, so it must be declared after them.
  std::string id = git_core::repo::register_repo(service.ctx, repo);
};
Repository* Agreement::repository = nullptr;

TEST_F(Agreement, HistoryPagesListTheSameCommits) {
  // Has git itself count the hand-written packed-refs before anything is compared: 60,000 bulk
  // branches plus main, origin/main, two feature branches, ahead, clean and orphan.
  ASSERT_EQ(git_core::testing::nonempty_lines(git(repo, {"for-each-ref", "--format=%(refname)"})).size(), 60007u);
  auto handle = git_core::open_repository(repo);
  ASSERT_TRUE(handle);
  std::vector<std::string> listed;
  std::string token;
  json cursor = nullptr;
  // Each side is paged by its own means, the sidecar by nextCursor and the service by the last
  // entry's token. At 20 a page the 52 commits come as 20, 20 and 12; the bound of 10 only stops a
  // cursor that never ends.
  for (int page = 0; page < 10; ++page) {
    SCOPED_TRACE(page);
    json args = {{"limit", 20}};
    if (cursor.is_string()) args["cursor"] = cursor;
    const json agent = sidecar_tool("repo.history", args, repo);
    auto entries = git_core::history::collect_history_entries(service.ctx, handle->get(), id, 20, token, "");
    ASSERT_TRUE(entries) << entries.error().message;
    // Fatal on purpose, since the loop below indexes both lists by the same position.
    ASSERT_EQ(agent["commits"].size(), entries->size());
    for (std::size_t i = 0; i < entries->size(); ++i) {
      const auto& interface_entry = (*entries)[i];
      const auto& agent_entry = agent["commits"][i];
      EXPECT_EQ(agent_entry["hash"], interface_entry.commit_id());
      EXPECT_EQ(agent_entry["authorName"], interface_entry.author());
      EXPECT_EQ(agent_entry["authorTime"], interface_entry.timestamp());
      EXPECT_EQ(agent_entry["subject"], interface_entry.summary());
      listed.push_back(interface_entry.commit_id());
    }
    cursor = agent["nextCursor"];
    // The empty check also guards the next line, because back() needs at least one entry.
    if (entries->empty() || cursor.is_null()) break;
    token = entries->back().page_token();
  }
  // Both walked the whole first-parent and merged history, as git lists it.
  EXPECT_EQ(listed, git_core::testing::nonempty_lines(git(repo, {"log", "--format=%H"})));
  // One root, 40 commits in line, two branches of four, two merges and main's last change: 1 + 40
  // + 8 + 2 + 1.
  EXPECT_EQ(listed.size(), 52u);
}

TEST_F(Agreement, ConflictPreflightGivesOneOutcome) {
  // Translates the service's status into the sidecar's wording. A status missing here makes at()
  // throw below, which fails the test.
  const std::map<v1::ConflictPreflightStatus, std::string> names = {
      {v1::CONFLICT_PREFLIGHT_STATUS_ALREADY_UP_TO_DATE, "already-up-to-date"},
      {v1::CONFLICT_PREFLIGHT_STATUS_FAST_FORWARD, "fast-forward"},
      {v1::CONFLICT_PREFLIGHT_STATUS_CLEAN_MERGE, "clean-merge"},
      {v1::CONFLICT_PREFLIGHT_STATUS_CONFLICTS, "conflicts"},
      {v1::CONFLICT_PREFLIGHT_STATUS_UNRELATED_HISTORIES, "unrelated-histories"}};
  // Taken before the first question, so that any object written by a trial merge shows up in the
  // comparison at the end.
  const std::string objects = git(repo, {"count-objects", "-v"});
  for (const auto& [target, expected] :
       std::vector<std::pair<std::string, std::string>>{{"origin/main", "conflicts"},
                                                        {"clean", "clean-merge"},
                                                        {"ahead", "fast-forward"},
                                                        {"HEAD~3", "already-up-to-date"},
                                                        {"bulk/b00017", "already-up-to-date"},
                                                        {"orphan", "unrelated-histories"}}) {
    SCOPED_TRACE(target);
    v1::GetConflictPreflightRequest req;
    req.mutable_repo_id()->set_value(id);
    req.set_target_ref(target);
    v1::GetConflictPreflightResponse interface_answer;
    // Called in process as a plain method, with no server context or network channel.
    ASSERT_TRUE(service.svc.GetConflictPreflight(nullptr, &req, &interface_answer).ok());
    const json agent = sidecar_tool("repo.conflictPreflight", {{"targetRef", target}}, repo);
    EXPECT_EQ(agent["status"], expected);
    EXPECT_EQ(names.at(interface_answer.status()), expected);
    EXPECT_EQ(agent["currentOid"], interface_answer.current_oid());
    EXPECT_EQ(agent["targetOid"], interface_answer.target_oid());
    // A missing merge base is null on the sidecar's side and an empty string in the service's
    // message, so null is turned into empty before comparing.
    EXPECT_EQ(agent["mergeBaseOid"].is_null() ? "" : agent["mergeBaseOid"].get<std::string>(),
              interface_answer.merge_base_oid());
    EXPECT_EQ(agent["conflictingPaths"], json(std::vector<std::string>(interface_answer.conflicting_paths().begin(),
                                                                       interface_answer.conflicting_paths().end())));
    if (expected == "conflicts") { EXPECT_EQ(agent["conflictingPaths"], json::array({"a.txt"})); }
  }
  // Neither side's trial merges left anything in the repository.
  EXPECT_EQ(git(repo, {"count-objects", "-v"}), objects);
}

TEST_F(Agreement, RadarsSeeTheSameDivergenceAndConflict) {
  // Runs the same checks before and during the merge. A merge stopped by a conflict makes no
  // commit, so ahead and behind stay at 1 and only conflictActive changes.
  auto compare = [&](bool merging) {
    SCOPED_TRACE(merging ? "merge stopped on its conflict" : "diverged");
    git_core::radar::DefaultRadarSources sources(service.ctx);
    const auto interface_entry = git_core::radar::collect_repo_radar_entry(service.ctx, sources, id);
    const json agent = localgit::fleet_radar_entry({repo, id, std::nullopt});
    EXPECT_EQ(agent["ahead"], interface_entry.ahead());
    EXPECT_EQ(agent["behind"], interface_entry.behind());
    EXPECT_EQ(agent["hasUpstream"], interface_entry.has_upstream());
    EXPECT_EQ(agent["dirty"], interface_entry.dirty());
    EXPECT_EQ(agent["conflictActive"], interface_entry.conflict_active());
    EXPECT_EQ(agent["potentialConflictPaths"],
              json(std::vector<std::string>(interface_entry.potential_conflict_paths().begin(),
                                            interface_entry.potential_conflict_paths().end())));
    // Fixed values besides the comparison, so that two sides wrong in the same way still fail.
    EXPECT_EQ(agent["ahead"], 1);
    EXPECT_EQ(agent["behind"], 1);
    EXPECT_EQ(agent["potentialConflictPaths"], json::array({"a.txt"}));
    EXPECT_EQ(agent["conflictActive"], merging);
  };
  compare(false);
  // The merge has to stop with a non-zero status. The identity is given on the command line
  // because user configuration is shut out, so a missing name is not what stops it.
  EXPECT_NE(
      git_core::testing::run({"git", "-c", "user.name=T", "-c", "user.email=t@e", "merge", "-q", "origin/main"}, repo)
          .status,
      0);
  // The interface keeps a summary for a moment; the merge it runs itself drops it, as this does.
  git_core::status::invalidate_status(service.ctx, id);
  compare(true);
  // Returns the shared repository to its state before the merge, for whichever test runs next.
  git(repo, {"merge", "--abort"});
}

}  // namespace
}  // namespace ostrel::mcp_sidecar
