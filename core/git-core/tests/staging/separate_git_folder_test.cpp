// A repository registered at its git folder whose core.worktree names the tree elsewhere (a
// dotfiles-style repository): every write lands in the tree, never in the git folder, whose own
// "config", "HEAD" and "index" share their names with tracked files. git on the same repository
// is the oracle.
#include <gtest/gtest.h>
#include <grpcpp/server_context.h>

#include <map>
#include <regex>
#include <sstream>

#include "ostrel/common/atomic_file.h"
#include "ostrel/common/testing/test_time.h"
#include "service/repository_service.h"
#include "repo/registry.h"
#include "status/snapshot.h"
#include "tests/support/fixture.h"

namespace ostrel::git_core::staging {
namespace {

namespace v1 = gitclient::v1;
using testing::git;
using testing::TempDir;
using testing::write;
namespace fs = std::filesystem;

const auto kSeparateEnv = testing::GitEnvironment().own_home().add();

std::string counted_lines(int from, int to, const std::string& changed_line = "", int at = 0) {
  std::string s;
  for (int i = from; i <= to; ++i) s += (i == at ? changed_line : "line" + std::to_string(i)) + "\n";
  return s;
}

class SeparateGitFolder : public ::testing::Test, protected testing::ServiceFixture {
 protected:
  void SetUp() override {
    meta_ = dir_.path / "meta.git";
    tree_ = dir_.path / "home";
    testing::init_repo(tree_);
    for (const char* f : {"config", "HEAD", "index", "a.txt"}) write(tree_ / f, counted_lines(1, 20));
    git(tree_, {"add", "-A"});
    git(tree_, {"commit", "-qm", "base"});
    fs::rename(tree_ / ".git", meta_);
    git(meta_, {"config", "core.worktree", tree_.string()});
    git(meta_, {"config", "user.name", "Dot Files"});
    git(meta_, {"config", "user.email", "dot@example.com"});
    // Opened as a person opens it: at the git folder (the tree holds no ".git" to find it by).
    v1::OpenRepoRequest open;
    open.set_path(meta_.string());
    v1::OpenRepoResponse opened;
    grpc::Status s = svc.OpenRepo(nullptr, &open, &opened);
    ASSERT_TRUE(s.ok()) << s.error_message();
    id_ = opened.repo_id().value();
    for (const char* f : {"config", "HEAD"}) own_[f] = read_file(meta_ / f);
    own_["index"] = git(meta_, {"ls-files", "-s"});
    ctx.clock = &now_;
  }
  // git's own files are as they were; the index holds the same entries unless staging changed them.
  void expect_git_folder_intact(bool index_too = true) {
    EXPECT_EQ(read_file(meta_ / "config"), own_["config"]);
    EXPECT_EQ(read_file(meta_ / "HEAD"), own_["HEAD"]);
    if (index_too) { EXPECT_EQ(git(meta_, {"ls-files", "-s"}), own_["index"]); }
    EXPECT_FALSE(fs::exists(tree_ / ".git"));
    EXPECT_EQ(git(meta_, {"rev-parse", "--show-toplevel"}), tree_.string() + "\n");
  }
  template <class Request>
  Request for_repo() {
    Request r;
    r.mutable_repo_id()->set_value(id_);
    return r;
  }
  // The first hunk of `path` as git's diff gives it.
  template <class Request>
  Request hunk_of(const std::string& path, bool cached) {
    auto r = for_repo<Request>();
    r.set_path(path);
    r.set_hunk_index(0);
    std::vector<std::string> args{"diff", "--no-color", "-U3"};
    if (cached) args.push_back("--cached");
    args.insert(args.end(), {"--", path});
    std::smatch m;
    std::string diff = git(meta_, args);
    EXPECT_TRUE(std::regex_search(diff, m, std::regex(R"(@@ -(\d+)(?:,\d+)? \+(\d+))"))) << diff;
    if (!m.empty()) {
      r.set_old_start(static_cast<std::uint32_t>(std::stoul(m[1])));
      r.set_new_start(static_cast<std::uint32_t>(std::stoul(m[2])));
    }
    return r;
  }
  // The snapshot's changes as "<path> <staged> +<added> -<deleted>" lines, sorted.
  std::string snapshot_lines() {
    now_.advance(status::kFreshFor + std::chrono::milliseconds(1));
    auto r = for_repo<v1::StatusRequest>();
    v1::StatusUpdate resp;
    grpc::Status s = svc.GetStatusSnapshot(nullptr, &r, &resp);
    EXPECT_TRUE(s.ok()) << s.error_message();
    std::vector<std::string> lines;
    for (const auto& c : resp.changes())
      lines.push_back(c.path().raw() + (c.staged() ? " staged" : " worktree") + " +" + std::to_string(c.additions()) +
                      " -" + std::to_string(c.deletions()));
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
  }
  // The same from git's numstat of both sides.
  std::string git_lines() {
    std::vector<std::string> lines;
    for (bool cached : {true, false}) {
      std::vector<std::string> args{"diff", "--numstat"};
      if (cached) args.push_back("--cached");
      std::istringstream in(git(meta_, args));
      for (std::string add, del, path; in >> add >> del >> path;)
        lines.push_back(path + (cached ? " staged" : " worktree") + " +" + add + " -" + del);
    }
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
  }

  TempDir dir_;
  fs::path meta_, tree_;
  std::string id_;
  std::map<std::string, std::optional<std::string>> own_;
  ostrel::testing::TestTime now_;  // moved past the cached snapshot's freshness between looks
};

TEST_F(SeparateGitFolder, DiscardRestoreAndDeleteChangeTheTreeOnly) {
  // The tracked "HEAD" now holds git's own HEAD text: a patch applied in the git folder would fit
  // git's file and overwrite it.
  write(tree_ / "HEAD", *own_["HEAD"]);
  for (const char* f : {"config", "index"}) write(tree_ / f, counted_lines(1, 20, "changed", 5));

  auto discard = hunk_of<v1::DiscardHunkRequest>("HEAD", false);
  v1::DiscardHunkResponse discarded;
  grpc::Status s = svc.GitDiscardHunk(nullptr, &discard, &discarded);
  ASSERT_TRUE(s.ok()) << s.error_message();
  EXPECT_EQ(read_file(tree_ / "HEAD"), counted_lines(1, 20));

  auto restore = for_repo<v1::RestoreRequest>();
  restore.add_paths("config");
  restore.set_worktree(true);
  v1::RestoreResponse restored;
  s = svc.RestorePaths(nullptr, &restore, &restored);
  ASSERT_TRUE(s.ok()) << s.error_message();
  EXPECT_EQ(read_file(tree_ / "config"), counted_lines(1, 20));

  auto remove = for_repo<v1::DeletePathsRequest>();
  remove.add_paths("index");
  v1::DeletePathsResponse removed;
  s = svc.DeletePaths(nullptr, &remove, &removed);
  ASSERT_TRUE(s.ok()) << s.error_message();
  EXPECT_FALSE(fs::exists(tree_ / "index"));

  expect_git_folder_intact();
  EXPECT_EQ(git(meta_, {"status", "--porcelain"}), " D index\n");
}

TEST_F(SeparateGitFolder, HunksStageFromTheTreeAndCommitAsGitDoes) {
  write(tree_ / "a.txt", counted_lines(1, 20, "tree side", 3));
  write(tree_ / "config", counted_lines(1, 20, "tree config", 18));

  auto stage = hunk_of<v1::StageHunkRequest>("a.txt", false);
  v1::StageHunkResponse staged;
  grpc::Status s = svc.GitStageHunk(nullptr, &stage, &staged);
  ASSERT_TRUE(s.ok()) << s.error_message();
  EXPECT_EQ(git(meta_, {"show", ":a.txt"}), counted_lines(1, 20, "tree side", 3));

  // An absolute path inside the tree names the same file.
  auto absolute = hunk_of<v1::StageHunkRequest>("config", false);
  absolute.set_path((tree_ / "config").string());
  s = svc.GitStageHunk(nullptr, &absolute, &staged);
  ASSERT_TRUE(s.ok()) << s.error_message();
  EXPECT_EQ(git(meta_, {"show", ":config"}), counted_lines(1, 20, "tree config", 18));

  auto unstage = hunk_of<v1::UnstageHunkRequest>("config", true);
  v1::UnstageHunkResponse unstaged;
  s = svc.GitUnstageHunk(nullptr, &unstage, &unstaged);
  ASSERT_TRUE(s.ok()) << s.error_message();
  EXPECT_EQ(git(meta_, {"diff", "--cached", "--name-only"}), "a.txt\n");
  EXPECT_EQ(snapshot_lines(), git_lines());

  write(tree_ / "HEAD", "one line now\n");
  auto add = for_repo<v1::StageRequest>();
  add.add_paths("HEAD");
  v1::StageResponse added;
  s = svc.GitStage(nullptr, &add, &added);
  ASSERT_TRUE(s.ok()) << s.error_message();
  EXPECT_EQ(git(meta_, {"show", ":HEAD"}), "one line now\n");

  grpc::ServerContext rpc_ctx;
  auto commit = for_repo<v1::CommitRequest>();
  commit.set_message("from the tree");
  v1::CommitResponse committed;
  s = svc.GitCommit(&rpc_ctx, &commit, &committed);
  ASSERT_TRUE(s.ok()) << s.error_message();
  EXPECT_EQ(git(meta_, {"rev-parse", "HEAD"}), committed.commit_id() + "\n");
  EXPECT_EQ(git(meta_, {"show", "--name-only", "--format=%s", "HEAD"}), "from the tree\n\nHEAD\na.txt\n");
  expect_git_folder_intact(false);
  EXPECT_EQ(git(meta_, {"status", "--porcelain"}), " M config\n");
}

// A conflicted "config" resolved with given text is written in the tree, then staged.
TEST_F(SeparateGitFolder, ConflictResolvedWithTextIsWrittenInTheTree) {
  git(meta_, {"checkout", "-q", "-b", "side"});
  write(tree_ / "config", counted_lines(1, 20, "side", 7));
  git(meta_, {"commit", "-qam", "side"});
  git(meta_, {"checkout", "-q", "main"});
  write(tree_ / "config", counted_lines(1, 20, "main", 7));
  git(meta_, {"commit", "-qam", "main"});
  EXPECT_NE(testing::run({"git", "merge", "-q", "side"}, meta_).status, 0);
  ASSERT_EQ(git(meta_, {"diff", "--name-only", "--diff-filter=U"}), "config\n");
  own_["index"] = git(meta_, {"ls-files", "-s"});

  auto resolve = for_repo<v1::ResolveConflictFileRequest>();
  resolve.set_path("config");
  resolve.set_side(v1::CONFLICT_RESOLUTION_SIDE_MANUAL);
  resolve.set_merged_content("merged by hand\n");
  v1::ResolveConflictFileResponse resolved;
  grpc::Status s = svc.ResolveConflictFile(nullptr, &resolve, &resolved);
  ASSERT_TRUE(s.ok()) << s.error_message();
  EXPECT_EQ(read_file(tree_ / "config"), "merged by hand\n");
  EXPECT_EQ(git(meta_, {"show", ":config"}), "merged by hand\n");
  expect_git_folder_intact(false);
}

// The snapshot compares the tree's files: an edit made outside the service shows at once.
TEST_F(SeparateGitFolder, SnapshotFollowsEditsInTheTree) {
  write(tree_ / "a.txt", counted_lines(1, 20, "first", 2));
  EXPECT_EQ(snapshot_lines(), git_lines());
  write(tree_ / "a.txt", counted_lines(1, 24, "second", 9));
  write(tree_ / "index", counted_lines(1, 3));
  EXPECT_EQ(snapshot_lines(), git_lines());
}

// Without a working tree nothing is written, and the refusal says so.
TEST(SeparateGitFolderBare, WritesAreRefused) {
  testing::ServiceFixture f;
  TempDir dir;
  const fs::path bare = dir.path / "bare.git";
  const fs::path work = dir.path / "work";
  testing::init_repo(work);
  testing::commit_file(work, "config", "tracked\n");
  ASSERT_EQ(testing::run({"git", "clone", "-q", "--bare", work.string(), bare.string()}).status, 0);
  const auto own_config = read_file(bare / "config");
  const std::string id = repo::register_repo(f.ctx, bare);

  v1::DeletePathsRequest remove;
  remove.mutable_repo_id()->set_value(id);
  remove.add_paths("config");
  v1::DeletePathsResponse removed;
  grpc::Status s = f.svc.DeletePaths(nullptr, &remove, &removed);
  EXPECT_EQ(s.error_code(), grpc::StatusCode::INTERNAL);
  EXPECT_EQ(s.error_message(), "GIT.WORKTREE.DELETE_FAILED: " + bare.string() + " (No working directory)");

  v1::DiscardHunkRequest discard;
  discard.mutable_repo_id()->set_value(id);
  discard.set_path("config");
  v1::DiscardHunkResponse discarded;
  EXPECT_FALSE(f.svc.GitDiscardHunk(nullptr, &discard, &discarded).ok());

  v1::RestoreRequest restore;
  restore.mutable_repo_id()->set_value(id);
  restore.add_paths("config");
  restore.set_worktree(true);
  v1::RestoreResponse restored;
  EXPECT_FALSE(f.svc.RestorePaths(nullptr, &restore, &restored).ok());
  EXPECT_EQ(read_file(bare / "config"), own_config);
}

}  // namespace
}  // namespace ostrel::git_core::staging
