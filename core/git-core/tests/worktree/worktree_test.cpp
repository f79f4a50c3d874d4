// Linked worktrees against git's own views: `git worktree list --porcelain` for paths, heads,
// branches and locks, `git status --porcelain` for local changes, `git rev-list --left-right
// --count` for ahead and behind, and the worktree registry file after every call.
#include <gtest/gtest.h>
#include <utime.h>

#include <memory>
#include <set>
#include <sstream>

#include "ostrel/common/atomic_file.h"
#include "repo/registry.h"
#include "service/repository_service.h"
#include "tests/support/fixture.h"

namespace ostrel::git_core::worktree {
namespace {

using namespace gitclient::v1;
using testing::commit_file;
using testing::git;
using testing::init_repo;
using testing::run;
using testing::TempDir;
namespace fs = std::filesystem;

// Built during static initialisation, so it is in place before a test body in this file runs git.
const auto kWorktreeEnv = testing::GitEnvironment().own_home().test_identity().own_repository().add();

// One record of `git worktree list --porcelain`.
struct GitWorktree {
  std::string path, commit, head;  // head: branch short name, or "HEAD" when detached
  bool locked = false;
};

// Parses by line prefix. A "worktree " line opens a record and the lines after it fill in that
// record, so out.back() relies on git printing that line first. A HEAD of forty zeros, which git
// prints for a branch without commits, becomes an empty commit. "locked" is matched as a prefix
// because a reason may follow it on the line.
std::vector<GitWorktree> git_worktrees(const fs::path& repo) {
  std::istringstream in(run({"git", "worktree", "list", "--porcelain"}, repo).out);
  std::vector<GitWorktree> out;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("worktree ", 0) == 0) out.push_back({line.substr(9), "", "", false});
    else if (line.rfind("HEAD ", 0) == 0)
      out.back().commit = line.substr(5) == std::string(40, '0') ? "" : line.substr(5);
    else if (line.rfind("branch refs/heads/", 0) == 0) out.back().head = line.substr(18);
    else if (line == "detached") out.back().head = "HEAD";
    else if (line.rfind("locked", 0) == 0) out.back().locked = true;
  }
  return out;
}

// Gives a test its own repository under `dir` and its own service state under `run_dir`. SetUp
// leaves the repository without commits and unregistered: a test calls commits() and open()
// itself, in the order it needs, and the request helpers send an empty id until open() has run.
struct WorktreeFixture : ::testing::Test {
  TempDir dir;
  TempDir run_dir;
  ServiceContext ctx;
  // Built from `ctx`, so it has to stay declared after it; members are constructed in declaration
  // order.
  service::WorktreeServiceImpl svc{ctx};
  fs::path repo;
  std::string id;
  grpc::ServerContext rpc_ctx;

  void SetUp() override {
    init_context(ctx, run_dir.path);
    repo = dir.path / "r";
    init_repo(repo);
  }
  // Makes three commits in a row and leaves "side" at the second. HEAD~2 is therefore "one", and
  // "side" starts out one commit behind the main tree and none ahead.
  void commits() {
    commit_file(repo, "a.txt", "1\n", "one");
    commit_file(repo, "a.txt", "2\n", "two");
    git(repo, {"branch", "side"});
    commit_file(repo, "a.txt", "3\n", "three");
  }
  void open() { id = repo::register_repo(ctx, repo); }

  std::vector<WorktreeEntry> list() {
    ListWorktreesRequest req;
    req.mutable_repo_id()->set_value(id);
    ListWorktreesResponse resp;
    auto st = svc.ListWorktrees(&rpc_ctx, &req, &resp);
    EXPECT_TRUE(st.ok()) << st.error_message();
    return {resp.worktrees().begin(), resp.worktrees().end()};
  }
  // Sends the arguments unchanged, so a test can pass combinations the service must refuse. The
  // phase is checked only on success; the status goes back to the caller either way.
  grpc::Status create(const std::string& path, const std::string& branch, bool create_branch, bool detach, bool force,
                      const std::string& start_point = "") {
    CreateWorktreeRequest req;
    req.mutable_repo_id()->set_value(id);
    req.set_path(path);
    req.set_branch(branch);
    req.set_create_branch(create_branch);
    req.set_detach(detach);
    req.set_force(force);
    req.set_start_point(start_point);
    OperationProgress resp;
    auto st = svc.CreateWorktree(&rpc_ctx, &req, &resp);
    if (st.ok()) { EXPECT_EQ(resp.phase(), "worktree:create"); }
    return st;
  }
  grpc::Status remove(const std::string& path, bool force) {
    DeleteWorktreeRequest req;
    req.mutable_repo_id()->set_value(id);
    req.set_path(path);
    req.set_force(force);
    OperationProgress resp;
    auto st = svc.DeleteWorktree(&rpc_ctx, &req, &resp);
    if (st.ok()) {
      EXPECT_TRUE(resp.done());
      EXPECT_EQ(resp.phase(), "worktree:delete");
    }
    return st;
  }
  // Holds no value if the file for this id cannot be read, which then differs from any text
  // registry_of builds.
  std::optional<std::string> registry() const { return read_file(run_dir.path / "worktrees" / (id + ".json")); }
  // Builds the exact text expected in the file, so the order of paths and the spacing count too:
  // paths /a and /b give {"worktrees":["/a","/b"]}. Paths are not escaped, which suits the plain
  // temporary paths used here.
  std::string registry_of(const std::vector<std::string>& paths) const {
    std::string s = "{\"worktrees\":[";
    for (size_t i = 0; i < paths.size(); ++i) s += (i ? ",\"" : "\"") + paths[i] + "\"";
    return s + "]}";
  }
};

// Each listed entry against git: path, head, commit, lock, local changes and the counts.
void expect_matches_git(const fs::path& repo, const std::vector<WorktreeEntry>& ours) {
  auto theirs = git_worktrees(repo);
  ASSERT_EQ(ours.size(), theirs.size());
  // git lists the main working tree first, so record 0 supplies the commit that the others are
  // counted against.
  const std::string main_commit = theirs[0].commit;
  for (size_t i = 0; i < ours.size(); ++i) {
    SCOPED_TRACE(theirs[i].path);
    const auto& e = ours[i];
    EXPECT_EQ(e.path(), theirs[i].path);
    EXPECT_EQ(e.commit(), theirs[i].commit);
    // On a branch without commits git still names the branch, while the service answers "HEAD";
    // the expected value is switched for that case.
    EXPECT_EQ(e.head().value(), theirs[i].commit.empty() ? "HEAD" : theirs[i].head);
    EXPECT_EQ(e.locked(), theirs[i].locked);
    EXPECT_EQ(e.is_main(), i == 0);
    // Runs git inside the worktree's folder, so this helper suits only lists whose folders still
    // exist.
    EXPECT_EQ(e.is_dirty(), !run({"git", "status", "--porcelain"}, theirs[i].path).out.empty());
    if (i == 0) {
      EXPECT_EQ(e.name(), "primary");
      EXPECT_EQ(e.counts_available(), !main_commit.empty());
      continue;
    }
    ASSERT_TRUE(e.counts_available());
    // With "A...B" the left count is commits only in the worktree (ahead) and the right one
    // commits only in the main tree (behind), separated by a tab. A worktree with one commit of
    // its own that lacks one of main's gives "1\t1\n".
    auto counts = run({"git", "rev-list", "--left-right", "--count", e.commit() + "..." + main_commit}, repo).out;
    EXPECT_EQ(std::to_string(e.ahead()) + "\t" + std::to_string(e.behind()) + "\n", counts);
  }
}

TEST_F(WorktreeFixture, WorktreeCreateAndListMatchGit) {
  commits();
  open();
  auto only = list();
  ASSERT_EQ(only.size(), 1u);
  expect_matches_git(repo, only);
  EXPECT_EQ(only[0].ahead(), 0u);
  // Nothing has been created yet, so the registry names just the main tree.
  EXPECT_EQ(registry(), registry_of({repo.string()}));

  // A new branch from a start point (the path relative to the working directory), an existing
  // branch, and a detached checkout of the branch the main tree holds.
  ASSERT_TRUE(create("  ../wt-feat ", "feat", true, false, false, "HEAD~2").ok());
  // "side" is not checked out anywhere, so git accepts it without force; "main" below is held by
  // the main tree.
  ASSERT_TRUE(create((dir.path / "wt-side").string(), "side", false, false, false).ok());
  ASSERT_TRUE(create((dir.path / "wt-detached").string(), "main", false, true, true).ok());
  // Shows that the start point was used: without it "feat" would begin at the third commit.
  EXPECT_EQ(run({"git", "rev-parse", "feat"}, repo).out, run({"git", "rev-parse", "HEAD~2"}, repo).out);
  // From here the worktrees differ in what is compared: "wt-side" is locked and, after its own
  // commit, one ahead and one behind; "wt-feat" is dirty through an untracked file alone and two
  // behind.
  git(repo, {"worktree", "lock", "--reason", "usb disk", (dir.path / "wt-side").string()});
  testing::write(dir.path / "wt-feat" / "new.txt", "untracked\n");
  commit_file(dir.path / "wt-side", "side.txt", "s\n", "side work");

  auto entries = list();
  ASSERT_EQ(entries.size(), 4u);
  expect_matches_git(repo, entries);
  std::set<std::string> names;
  for (const auto& e : entries) names.insert(e.name());
  EXPECT_EQ(names, (std::set<std::string>{"primary", "wt-feat", "wt-side", "wt-detached"}));
  std::vector<std::string> paths;
  for (const auto& e : entries) paths.push_back(e.path());
  // The registry must hold the paths in the order in which they were listed, the main tree first.
  EXPECT_EQ(registry(), registry_of(paths));
}

TEST_F(WorktreeFixture, WorktreeNoCommitAndDeletedFolder) {
  open();
  // Before the first commit HEAD points to a branch that does not exist yet, so there is no commit
  // to count from.
  auto unborn = list();
  ASSERT_EQ(unborn.size(), 1u);
  EXPECT_EQ(unborn[0].head().value(), "HEAD");
  EXPECT_EQ(unborn[0].commit(), "");
  EXPECT_FALSE(unborn[0].counts_available());
  EXPECT_FALSE(unborn[0].is_dirty());

  commits();
  ASSERT_TRUE(create((dir.path / "gone").string(), "", false, true, false).ok());
  // Deletes the folder behind git's back. The record under .git/worktrees remains, so the worktree
  // must still be listed, with its path but no commit or counts. expect_matches_git is not used
  // because it would run git in the missing folder.
  fs::remove_all(dir.path / "gone");
  auto entries = list();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].path(), (dir.path / "gone").string());
  EXPECT_EQ(entries[1].head().value(), "HEAD");
  EXPECT_EQ(entries[1].commit(), "");
  EXPECT_FALSE(entries[1].counts_available());
  EXPECT_EQ(registry(), registry_of({repo.string(), (dir.path / "gone").string()}));
}

TEST_F(WorktreeFixture, WorktreeDeleteNeedsForceForChanges) {
  commits();
  open();
  const std::string wt = (dir.path / "wt").string();
  ASSERT_TRUE(create(wt, "topic", true, false, false).ok());
  // Changes a tracked file, which makes git refuse to remove the worktree unless forced.
  testing::write(fs::path(wt) / "a.txt", "changed\n");
  auto refused = remove(wt, false);
  ASSERT_EQ(refused.error_code(), grpc::StatusCode::INTERNAL);
  std::string prefix = "GIT.WORKTREE.REMOVE_FAILED: " + repo.string() + " -> ";
  EXPECT_EQ(refused.error_message().substr(0, prefix.size()), prefix);
  // git's own hint about --force has to reach the caller behind the code and the path.
  EXPECT_NE(refused.error_message().find("--force"), std::string::npos) << refused.error_message();
  EXPECT_TRUE(fs::exists(fs::path(wt) / "a.txt"));
  // A refused removal must leave both the folder and git's record of it.
  EXPECT_EQ(git_worktrees(repo).size(), 2u);

  ASSERT_TRUE(remove(wt, true).ok());
  EXPECT_FALSE(fs::exists(wt));
  EXPECT_EQ(git_worktrees(repo).size(), 1u);
  EXPECT_EQ(registry(), registry_of({repo.string()}));

  // git's refusal of an add, in the same form; the registry stays as it was.
  auto failed = create(wt, "no-such-branch", false, false, false);
  ASSERT_EQ(failed.error_code(), grpc::StatusCode::INTERNAL);
  prefix = "GIT.WORKTREE.ADD_FAILED: " + repo.string() + " -> ";
  EXPECT_EQ(failed.error_message().substr(0, prefix.size()), prefix);
  EXPECT_NE(failed.error_message().find("no-such-branch"), std::string::npos) << failed.error_message();
  EXPECT_EQ(registry(), registry_of({repo.string()}));
}

TEST_F(WorktreeFixture, WorktreeRefusalsComeFirst) {
  commits();
  open();
  struct Case {
    std::string path, branch, start;
    bool create_branch, detach;
    std::string message;
  };
  // Each row breaks one rule and must return that rule's exact message. The first path is only
  // white space, so it counts as empty after trimming.
  const std::vector<Case> cases = {
      {"  \t", "x", "", true, false, "path is required"},
      {"wt", "x", "", true, true, "create_branch and detach cannot both be true"},
      {"wt", "-b", "", true, false, "branch name must not begin with \"-\""},
      {"wt", "x", "--orphan", true, false, "start point must not begin with \"-\""},
  };
  for (const auto& c : cases) {
    auto st = create(c.path, c.branch, c.create_branch, c.detach, false, c.start);
    EXPECT_EQ(st.error_code(), grpc::StatusCode::INVALID_ARGUMENT) << c.message;
    EXPECT_EQ(st.error_message(), c.message);
  }
  EXPECT_EQ(remove(" ", true).error_message(), "path is required");
  // No refused request may have reached git: there is still one worktree, and the relative path
  // "wt" has not appeared under the repository.
  EXPECT_EQ(git_worktrees(repo).size(), 1u);
  EXPECT_FALSE(fs::exists(repo / "wt"));

  // An unknown id is NOT_FOUND, whereas a request without an id, below, is INVALID_ARGUMENT.
  id = "not-registered";
  EXPECT_EQ(create("wt", "", false, false, false).error_code(), grpc::StatusCode::NOT_FOUND);
  ListWorktreesRequest no_id;
  ListWorktreesResponse resp;
  auto st = svc.ListWorktrees(&rpc_ctx, &no_id, &resp);
  EXPECT_EQ(st.error_code(), grpc::StatusCode::INVALID_ARGUMENT);
  EXPECT_EQ(st.error_message(), "repo_id is required");
}

// Listing reads local changes without refreshing any index: a commit running at the same time
// never meets our lock, and the index stays byte for byte as it was.
TEST_F(WorktreeFixture, WorktreeListingLeavesTheIndexAlone) {
  commits();
  open();
  ASSERT_TRUE(create((dir.path / "wt").string(), "topic", true, false, false).ok());
  // A linked worktree has its own index, kept in the main repository's .git/worktrees/<name>, so
  // both files have to be watched.
  const std::vector<fs::path> indexes = {repo / ".git" / "index", repo / ".git" / "worktrees" / "wt" / "index"};
  // Same content, newer time stamps: a refreshing status would rewrite the index.
  for (const fs::path& file : {repo / "a.txt", dir.path / "wt" / "a.txt"}) {
    struct utimbuf later {
      2000000000, 2000000000
    };
    ASSERT_EQ(::utime(file.c_str(), &later), 0);
  }
  // Read after the time stamps change and before the listing, so a difference later can only come
  // from the listing.
  std::vector<std::optional<std::string>> before;
  for (const auto& i : indexes) before.push_back(read_file(i));
  auto entries = list();
  ASSERT_EQ(entries.size(), 2u);
  // The stamps no longer match the index, but the content does, so neither tree may count as
  // changed.
  EXPECT_FALSE(entries[0].is_dirty());
  EXPECT_FALSE(entries[1].is_dirty());
  for (size_t i = 0; i < indexes.size(); ++i) EXPECT_EQ(read_file(indexes[i]), before[i]) << indexes[i];
}

}  // namespace
}  // namespace ostrel::git_core::worktree
