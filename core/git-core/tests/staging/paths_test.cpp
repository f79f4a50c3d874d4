// Staging and unstaging by path, restoring, deleting and the staged diff, on real repositories;
// where git has the same operation, a twin copy run through git is the oracle.
#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "ostrel/common/atomic_file.h"
#include "service/repository_service.h"
#include "context/context.h"
#include "repo/registry.h"
#include "status/store.h"
#include "tests/support/fixture.h"

namespace ostrel::git_core::staging {
namespace {

namespace v1 = gitclient::v1;
using testing::CmdResult;
using testing::git;
using testing::run;
using testing::TempDir;
using testing::write;
namespace fs = std::filesystem;

const auto kPathsEnv = testing::GitEnvironment().own_home().add();

class PathOps : public ::testing::Test, protected testing::RepoFixture {
 protected:
  void SetUp() override {
    twin_ = dir.path / "twin";
    write(repo / ".gitignore", "*.log\n");
    for (const char* f : {"a.txt", "b.txt", "gone.txt", "dir/x.txt", "dir/y.txt", "pages/[id].tsx", "pages/i.tsx",
                          "docs/*.md", "docs/a.md"})
      write(repo / f, std::string(f) + "\n");
    git(repo, {"add", "-A"});
    git(repo, {"commit", "-qm", "base"});
    id = repo::register_repo(ctx, repo);
  }
  void make_twin() {
    fs::remove_all(twin_);
    ASSERT_EQ(run({"cp", "-a", repo.string(), twin_.string()}).status, 0);
  }
  // Every tracked and staged file modified, plus new, ignored and vanished ones.
  void dirty_everything() {
    for (const char* f :
         {"a.txt", "b.txt", "dir/x.txt", "dir/y.txt", "pages/[id].tsx", "pages/i.tsx", "docs/*.md", "docs/a.md"})
      write(repo / f, std::string(f) + " changed\n");
    write(repo / "new.txt", "new\n");
    write(repo / "debug.log", "ignored\n");
    fs::remove(repo / "gone.txt");
    fs::create_symlink("missing-target", repo / "dangling");
  }
  grpc::Status stage(const std::vector<std::string>& paths, const std::string& repo_id = "") {
    v1::StageRequest r;
    r.mutable_repo_id()->set_value(repo_id.empty() ? id : repo_id);
    for (const auto& p : paths) r.add_paths(p);
    v1::StageResponse resp;
    return svc.GitStage(nullptr, &r, &resp);
  }
  grpc::Status unstage(const std::vector<std::string>& paths) {
    v1::UnstageRequest r;
    r.mutable_repo_id()->set_value(id);
    for (const auto& p : paths) r.add_paths(p);
    v1::UnstageResponse resp;
    return svc.GitUnstage(nullptr, &r, &resp);
  }
  grpc::Status restore(const std::vector<std::string>& paths, bool staged, bool worktree, const std::string& source) {
    v1::RestoreRequest r;
    r.mutable_repo_id()->set_value(id);
    for (const auto& p : paths) r.add_paths(p);
    r.set_staged(staged);
    r.set_worktree(worktree);
    r.set_source(source);
    v1::RestoreResponse resp;
    return svc.RestorePaths(nullptr, &r, &resp);
  }
  grpc::Status remove(const std::vector<std::string>& paths, bool recursive) {
    v1::DeletePathsRequest r;
    r.mutable_repo_id()->set_value(id);
    for (const auto& p : paths) r.add_paths(p);
    r.set_recursive(recursive);
    v1::DeletePathsResponse resp;
    return svc.DeletePaths(nullptr, &r, &resp);
  }
  std::string index_of(const fs::path& worktree) { return git(worktree, {"ls-files", "-s"}); }

  fs::path twin_;
};

TEST_F(PathOps, StageMatchesGitAdd) {
  dirty_everything();
  make_twin();
  const std::vector<std::string> paths{"a.txt",    "new.txt",        "debug.log", "gone.txt",
                                       "dangling", "pages/[id].tsx", "docs/*.md"};
  std::vector<std::string> add{"--literal-pathspecs", "add", "-f", "--"};
  add.insert(add.end(), paths.begin(), paths.end());
  git(twin_, add);
  grpc::Status s = stage(paths);
  ASSERT_TRUE(s.ok()) << s.error_message();
  EXPECT_EQ(index_of(repo), index_of(twin_));
  // The dangling link is staged as a link, not as a deletion.
  EXPECT_NE(index_of(repo).find("120000"), std::string::npos);
}

TEST_F(PathOps, StageFailureWritesNothing) {
  dirty_everything();
  const std::string before = index_of(repo);
  struct Case {
    std::vector<std::string> paths;
    std::string message;
  } cases[] = {
      {{"a.txt", "../b"}, "Failed to stage deletion ../b: repo path `../b` should not start with `..`"},
      {{"a.txt", "./a.txt"}, "Failed to stage file ./a.txt: repo path `./a.txt` should not start with `.`"},
      {{"a.txt", ""}, "Failed to stage file : repo path should not be empty"},
      {{"a.txt", "dir"}, "Failed to stage file dir: "},
  };
  for (const Case& c : cases) {
    grpc::Status s = stage(c.paths);
    EXPECT_EQ(s.error_code(), grpc::StatusCode::INTERNAL);
    EXPECT_EQ(s.error_message().substr(0, c.message.size()), c.message);
    EXPECT_EQ(index_of(repo), before);
  }
  EXPECT_TRUE(stage({}).ok());
  EXPECT_EQ(index_of(repo), before);
}

// A path that climbs out and back in is read as git reads it: "dir/../a.txt" is a.txt; one that
// leaves the tree is refused as git refuses it, and nothing outside the tree is read or changed.
// "a.txt/.." (the whole tree to git) is refused.
TEST_F(PathOps, ClimbingPathsAreReadAsGitAddAndRestoreReadThem) {
  dirty_everything();
  const fs::path outside = dir.path / "outside";
  write(outside / "x", "outside\n");
  const std::string root = repo.string();
  struct Case {
    std::string path;
    bool whole_tree = false;
  } cases[] = {
      {"dir/../a.txt"},          {"dir/./x.txt"},         {"dir//y.txt"},
      {"dir/x.txt/../../b.txt"}, {"dir/../../outside/x"}, {"dir/../../r/a.txt"},
      {"a.txt/../../r/b.txt"},   {"a.txt/..", true},      {"dir/..", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    make_twin();
    const std::string before = index_of(repo);
    CmdResult oracle = run({"git", "--literal-pathspecs", "add", "-f", "--", c.path}, twin_);
    grpc::Status s = stage({c.path});
    if (oracle.status == 0 && !c.whole_tree) {
      ASSERT_TRUE(s.ok()) << s.error_message();
      EXPECT_EQ(index_of(repo), index_of(twin_));
    } else {
      EXPECT_EQ(s.error_code(), grpc::StatusCode::INTERNAL);
      EXPECT_EQ(index_of(repo), before);
      if (!c.whole_tree) {
        // git's own words, with the path as given and the working tree's root.
        EXPECT_NE(oracle.err.find("'" + c.path + "' is outside repository at '" + twin_.string() + "'"),
                  std::string::npos)
            << oracle.err;
        EXPECT_NE(s.error_message().find("'" + c.path + "' is outside repository at '" + root + "'"), std::string::npos)
            << s.error_message();
      } else {
        EXPECT_NE(s.error_message().find("names the whole working tree"), std::string::npos) << s.error_message();
      }
    }

    // Unstaging from an index where everything is staged, against git restore --staged.
    git(repo, {"add", "-A"});
    make_twin();
    const std::string staged = index_of(repo);
    oracle = run({"git", "--literal-pathspecs", "restore", "--staged", "--", c.path}, twin_);
    s = unstage({c.path});
    if (oracle.status == 0 && !c.whole_tree) {
      ASSERT_TRUE(s.ok()) << s.error_message();
      EXPECT_EQ(index_of(repo), index_of(twin_));
    } else {
      EXPECT_EQ(s.error_code(), grpc::StatusCode::INTERNAL);
      EXPECT_EQ(index_of(repo), staged);
    }
    git(repo, {"reset", "-q"});
  }
  EXPECT_EQ(read_file(outside / "x"), "outside\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1);
}

TEST_F(PathOps, UnstageMatchesLiteralGitReset) {
  dirty_everything();
  git(repo, {"add", "-A"});
  make_twin();
  const std::vector<std::string> paths{"a.txt", "new.txt", "gone.txt", "dir", "pages/[id].tsx", "docs/*.md"};
  std::vector<std::string> reset{"--literal-pathspecs", "reset", "-q", "--"};
  reset.insert(reset.end(), paths.begin(), paths.end());
  git(twin_, reset);
  grpc::Status s = unstage(paths);
  ASSERT_TRUE(s.ok()) << s.error_message();
  EXPECT_EQ(index_of(repo), index_of(twin_));
  // Glob-looking names matched only themselves.
  EXPECT_NE(git(repo, {"diff", "--cached", "--name-only"}).find("pages/i.tsx"), std::string::npos);
  EXPECT_NE(git(repo, {"diff", "--cached", "--name-only"}).find("docs/a.md"), std::string::npos);

  // An empty list names nothing.
  const std::string before = index_of(repo);
  EXPECT_TRUE(unstage({}).ok());
  EXPECT_EQ(index_of(repo), before);
}

TEST_F(PathOps, UnstageConflictedPathMatchesGitReset) {
  git(repo, {"checkout", "-qb", "side"});
  testing::commit_file(repo, "a.txt", "side\n", "side");
  git(repo, {"checkout", "-q", "main"});
  testing::commit_file(repo, "a.txt", "main\n", "main");
  EXPECT_NE(run({"git", "-c", "user.name=t", "-c", "user.email=t@t", "merge", "-q", "side"}, repo).status, 0);
  make_twin();
  git(twin_, {"reset", "-q", "--", "a.txt"});
  ASSERT_TRUE(unstage({"a.txt"}).ok());
  EXPECT_EQ(index_of(repo), index_of(twin_));
}

TEST_F(PathOps, UnstageWithoutCommitsFails) {
  TempDir other;
  testing::init_repo(other.path);
  write(other.path / "f", "x\n");
  git(other.path, {"add", "f"});
  id = repo::register_repo(ctx, other.path);
  grpc::Status s = unstage({"f"});
  EXPECT_EQ(s.error_code(), grpc::StatusCode::INTERNAL);
  EXPECT_EQ(s.error_message().rfind("Failed to get HEAD: ", 0), 0u) << s.error_message();
  EXPECT_EQ(git(other.path, {"ls-files"}), "f\n");
}

// Only a change that happened drops the cached status of the repository. A delete refused at a
// folder has deleted the paths before it, so that failure drops it too.
TEST_F(PathOps, SuccessInvalidatesStatusCaches) {
  status::StatusCaches& caches = status::status_caches(ctx);
  auto cached = [&] { return caches.summaries.get(id).has_value(); };
  caches.summaries.put(id, {});
  EXPECT_EQ(stage({"a.txt", "../b"}).error_code(), grpc::StatusCode::INTERNAL);
  EXPECT_TRUE(cached());
  ASSERT_TRUE(fs::exists(repo / "a.txt"));
  EXPECT_EQ(remove({"a.txt", "dir"}, false).error_code(), grpc::StatusCode::INTERNAL);
  EXPECT_FALSE(fs::exists(repo / "a.txt"));
  EXPECT_FALSE(cached());
  caches.summaries.put(id, {});
  write(repo / "b.txt", "changed\n");
  ASSERT_TRUE(stage({"b.txt"}).ok());
  EXPECT_FALSE(cached());
  caches.summaries.put(id, {});
  ASSERT_TRUE(unstage({"b.txt"}).ok());
  EXPECT_FALSE(cached());
  caches.summaries.put(id, {});
  ASSERT_TRUE(restore({"b.txt"}, false, true, "").ok());
  EXPECT_FALSE(cached());
}

TEST_F(PathOps, RequestChecks) {
  v1::StageRequest none;
  v1::StageResponse resp;
  grpc::Status s = svc.GitStage(nullptr, &none, &resp);
  EXPECT_EQ(s.error_code(), grpc::StatusCode::INVALID_ARGUMENT);
  EXPECT_EQ(s.error_message(), "repo_id is required");
  s = stage({"a.txt"}, "unknown-id");
  EXPECT_EQ(s.error_code(), grpc::StatusCode::NOT_FOUND);
  EXPECT_EQ(s.error_message(), "repo not open");

  v1::GetStagedDiffRequest dr;
  v1::GetStagedDiffResponse dresp;
  s = svc.GetStagedDiff(nullptr, &dr, &dresp);
  EXPECT_EQ(s.error_code(), grpc::StatusCode::INVALID_ARGUMENT);
  EXPECT_EQ(s.error_message(), "repo_id required");
  dr.mutable_repo_id()->set_value("unknown-id");
  s = svc.GetStagedDiff(nullptr, &dr, &dresp);
  EXPECT_EQ(s.error_code(), grpc::StatusCode::NOT_FOUND);
  EXPECT_EQ(s.error_message(), "repo not found");
}

TEST_F(PathOps, RestoreTargetsAndSource) {
  testing::commit_file(repo, "a.txt", "second\n", "second");
  write(repo / "a.txt", "third\n");
  git(repo, {"add", "a.txt"});
  write(repo / "a.txt", "fourth\n");

  ASSERT_TRUE(restore({"a.txt"}, true, false, "   ").ok());  // blank source: HEAD
  EXPECT_EQ(git(repo, {"show", ":a.txt"}), "second\n");
  EXPECT_EQ(read_file(repo / "a.txt"), "fourth\n");

  grpc::Status s = restore({"a.txt"}, true, true, " HEAD~1 ");
  ASSERT_TRUE(s.ok()) << s.error_message();
  EXPECT_EQ(git(repo, {"show", ":a.txt"}), "a.txt\n");
  EXPECT_EQ(read_file(repo / "a.txt"), "a.txt\n");

  // Literal paths: the bracket name restores only itself.
  write(repo / "pages/[id].tsx", "x\n");
  write(repo / "pages/i.tsx", "y\n");
  ASSERT_TRUE(restore({"pages/[id].tsx"}, false, true, "").ok());
  EXPECT_EQ(read_file(repo / "pages/[id].tsx"), "pages/[id].tsx\n");
  EXPECT_EQ(read_file(repo / "pages/i.tsx"), "y\n");
}

TEST_F(PathOps, RestoreAndDeleteRefusals) {
  TempDir outside;
  write(outside.path / "x.txt", "keep\n");
  fs::create_symlink(outside.path, repo / "out");
  const std::string wd = repo.string();
  struct Case {
    bool restore;
    std::vector<std::string> paths;
    bool staged, worktree;
    std::string source;
    std::string message;
  } cases[] = {
      {true, {".git/index"}, true, false, "", "refusing to operate on .git internals"},
      {true, {"a.txt"}, false, false, "", "at least one restore target must be enabled"},
      {true, {}, false, false, "", "at least one path is required"},
      {true, {"../x"}, true, false, "", "invalid path"},
      {true, {"out/x.txt"}, false, true, "", "'out/x.txt' is beyond a symbolic link"},
      {true, {"a.txt"}, true, false, "-p", "source must not begin with \"-\""},
      {false, {}, false, false, "", "at least one path is required"},
      {false, {"/etc/hosts"}, false, false, "", "absolute paths are not allowed"},
      {false, {"out/x.txt"}, false, false, "", "'out/x.txt' is beyond a symbolic link"},
      {false, {"dir"}, false, false, "", "directory deletion requires recursive=true"},
  };
  for (const Case& c : cases) {
    grpc::Status s = c.restore ? restore(c.paths, c.staged, c.worktree, c.source) : remove(c.paths, false);
    EXPECT_EQ(s.error_code(), grpc::StatusCode::INTERNAL);
    EXPECT_EQ(s.error_message(), std::string(c.restore ? "GIT.RESTORE.FAILED" : "GIT.WORKTREE.DELETE_FAILED") + ": " +
                                     wd + " (" + c.message + ")");
  }
  EXPECT_EQ(read_file(outside.path / "x.txt"), "keep\n");
  // With recursion the link is removed, never what it points at.
  ASSERT_TRUE(remove({"out/x.txt"}, true).error_code() == grpc::StatusCode::INTERNAL);
  ASSERT_TRUE(remove({"out"}, true).ok());
  EXPECT_FALSE(fs::exists(fs::symlink_status(repo / "out")));
  EXPECT_EQ(read_file(outside.path / "x.txt"), "keep\n");
}

TEST_F(PathOps, DeleteFilesFoldersAndLinks) {
  fs::create_symlink("nowhere", repo / "dangling");
  fs::create_directories(repo / "keepdir");
  fs::create_symlink(repo / "keepdir", repo / "dirlink");
  // Files before the failing folder are gone, later ones untouched.
  grpc::Status s = remove({"a.txt", "dir", "b.txt"}, false);
  EXPECT_EQ(s.error_code(), grpc::StatusCode::INTERNAL);
  EXPECT_FALSE(fs::exists(repo / "a.txt"));
  EXPECT_TRUE(fs::exists(repo / "b.txt"));

  s = remove({"no-such-file", "dir\\x.txt", "dangling", "dirlink"}, true);
  ASSERT_TRUE(s.ok()) << s.error_message();
  EXPECT_FALSE(fs::exists(repo / "dir/x.txt"));
  EXPECT_TRUE(fs::exists(repo / "dir/y.txt"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(repo / "dangling")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(repo / "dirlink")));
  EXPECT_TRUE(fs::is_directory(repo / "keepdir"));

  ASSERT_TRUE(remove({"dir"}, true).ok());
  EXPECT_FALSE(fs::exists(repo / "dir"));
}

TEST_F(PathOps, StagedDiffIsGitsOutput) {
  v1::GetStagedDiffRequest r;
  r.mutable_repo_id()->set_value(id);
  v1::GetStagedDiffResponse resp;
  ASSERT_TRUE(svc.GetStagedDiff(nullptr, &r, &resp).ok());
  EXPECT_EQ(resp.diff_summary(), "");

  write(repo / "a.txt", "caf\xe9\n");  // Latin-1, not UTF-8
  git(repo, {"add", "a.txt"});
  ASSERT_TRUE(svc.GetStagedDiff(nullptr, &r, &resp).ok());
  EXPECT_NE(resp.diff_summary().find("+caf\xef\xbf\xbd\n"), std::string::npos) << resp.diff_summary();
  EXPECT_NE(resp.diff_summary().find("diff --git a/a.txt b/a.txt"), std::string::npos);

  // A folder that is no longer a repository, then one that is gone.
  fs::remove_all(repo / ".git");
  grpc::Status s = svc.GetStagedDiff(nullptr, &r, &resp);
  EXPECT_EQ(s.error_code(), grpc::StatusCode::INTERNAL);
  EXPECT_EQ(s.error_message().rfind("Git diff --staged failed: ", 0), 0u) << s.error_message();
  EXPECT_GT(s.error_message().size(), std::string("Git diff --staged failed: ").size());
  fs::remove_all(repo);
  s = svc.GetStagedDiff(nullptr, &r, &resp);
  EXPECT_EQ(s.error_code(), grpc::StatusCode::INTERNAL);
  EXPECT_EQ(s.error_message(), "Failed to run git diff --staged: No such file or directory");
}

// Names that differ from real files only by white space are other files: each request acts on
// the file it names, as git does.
TEST_F(PathOps, PaddedNamesAreOtherFiles) {
  write(repo / "a.txt", "edited\n");
  make_twin();
  CmdResult git_restore = run({"git", "restore", "--", "a.txt "}, twin_);
  EXPECT_NE(git_restore.status, 0);
  grpc::Status s = restore({"a.txt "}, false, true, "");
  EXPECT_EQ(s.error_code(), grpc::StatusCode::INTERNAL);
  EXPECT_NE(s.error_message().find("did not match"), std::string::npos) << s.error_message();
  EXPECT_EQ(read_file(repo / "a.txt"), "edited\n");

  for (const char* padded : {"a.txt ", " a.txt", "\ta.txt", "a.txt\r", "a.txt\n"}) {
    write(repo / padded, "padded\n");
    ASSERT_TRUE(remove({padded}, false).ok()) << padded;
    EXPECT_FALSE(fs::exists(repo / padded)) << padded;
    EXPECT_EQ(read_file(repo / "a.txt"), "edited\n") << padded;
  }
  // A padded name that does not exist is skipped; the real file stays.
  ASSERT_TRUE(remove({"a.txt "}, false).ok());
  EXPECT_TRUE(fs::exists(repo / "a.txt"));
}

// A NUL would cut the path to another one the system then acts on.
TEST_F(PathOps, NulInPathIsRefused) {
  const std::string nul_path = std::string("a.txt\0x", 7);
  write(repo / "a.txt", "edited\n");
  const std::string before = index_of(repo);
  grpc::Status s = remove({nul_path}, false);
  EXPECT_EQ(s.error_code(), grpc::StatusCode::INTERNAL);
  EXPECT_NE(s.error_message().find("path must not contain a NUL byte"), std::string::npos);
  s = restore({nul_path}, false, true, "");
  EXPECT_NE(s.error_message().find("path must not contain a NUL byte"), std::string::npos);
  s = stage({nul_path});
  EXPECT_NE(s.error_message().find("path must not contain a NUL byte"), std::string::npos);
  s = unstage({nul_path});
  EXPECT_NE(s.error_message().find("path must not contain a NUL byte"), std::string::npos);
  EXPECT_EQ(read_file(repo / "a.txt"), "edited\n");
  EXPECT_EQ(index_of(repo), before);
}

// git add refuses content reached through a symbolic folder; so does staging, and the file
// outside the repository is never read into the index.
TEST_F(PathOps, StagingThroughSymlinkedFolderIsRefusedAsGitDoes) {
  TempDir outside;
  write(outside.path / "file", "outside secret\n");
  fs::create_symlink(outside.path, repo / "linkdir");
  make_twin();
  CmdResult git_add = run({"git", "add", "--", "linkdir/file"}, twin_);
  EXPECT_NE(git_add.status, 0);
  EXPECT_NE(git_add.err.find("is beyond a symbolic link"), std::string::npos) << git_add.err;

  const std::string before = index_of(repo);
  grpc::Status s = stage({"linkdir/file"});
  EXPECT_EQ(s.error_code(), grpc::StatusCode::INTERNAL);
  EXPECT_EQ(s.error_message(), "Failed to stage file linkdir/file: 'linkdir/file' is beyond a symbolic link");
  EXPECT_EQ(index_of(repo), before);
  EXPECT_EQ(read_file(outside.path / "file"), "outside secret\n");
}

// Special files are never opened: as git add does, an untracked FIFO is passed over and a
// tracked path that became one is refused; links to a FIFO or a device are staged as their link
// text, as git stores them.
TEST_F(PathOps, SpecialFilesAreNeverRead) {
  ASSERT_EQ(::mkfifo((repo / "fifo").c_str(), 0600), 0);
  fs::remove(repo / "b.txt");
  ASSERT_EQ(::mkfifo((repo / "b.txt").c_str(), 0600), 0);
  fs::create_symlink(repo / "fifo", repo / "to-fifo");
  fs::create_symlink("/dev/zero", repo / "to-zero");
  make_twin();
  EXPECT_EQ(run({"git", "add", "--", "fifo"}, twin_).status, 0);
  CmdResult git_add = run({"git", "add", "--", "b.txt"}, twin_);
  EXPECT_NE(git_add.status, 0);
  EXPECT_NE(git_add.err.find("can only add regular files, symbolic links or git-directories"), std::string::npos);

  const std::string before = index_of(repo);
  ASSERT_TRUE(stage({"fifo"}).ok());
  EXPECT_EQ(index_of(repo), before);
  EXPECT_EQ(index_of(repo), index_of(twin_));
  grpc::Status s = stage({"b.txt"});
  EXPECT_EQ(s.error_code(), grpc::StatusCode::INTERNAL);
  EXPECT_EQ(s.error_message(),
            "Failed to stage file b.txt: b.txt: can only add regular files, symbolic links or git-directories");

  git(twin_, {"add", "--", "to-fifo", "to-zero"});
  s = stage({"to-fifo", "to-zero"});
  ASSERT_TRUE(s.ok()) << s.error_message();
  // The link to the FIFO holds an absolute path that differs between the twins: compare modes
  // and the device link by content.
  EXPECT_EQ(git(repo, {"ls-files", "-s", "to-zero"}), git(twin_, {"ls-files", "-s", "to-zero"}));
  EXPECT_EQ(git(repo, {"cat-file", "-p", ":to-fifo"}), (repo / "fifo").string());
}

// An intent-to-add entry holds no content: staging puts the file's content in, unstaging
// drops the entry, as git add and git reset do.
TEST_F(PathOps, IntentToAddEntriesStageAndUnstageAsGitDoes) {
  write(repo / "new.txt", "new\n");
  git(repo, {"add", "-N", "new.txt"});
  make_twin();
  git(twin_, {"add", "--", "new.txt"});
  ASSERT_TRUE(stage({"new.txt"}).ok());
  EXPECT_EQ(index_of(repo), index_of(twin_));
  EXPECT_EQ(git(repo, {"status", "--porcelain=v2", "--", "new.txt"}),
            git(twin_, {"status", "--porcelain=v2", "--", "new.txt"}));

  git(repo, {"rm", "-q", "--cached", "new.txt"});
  git(repo, {"add", "-N", "new.txt"});
  make_twin();
  git(twin_, {"reset", "-q", "--", "new.txt"});
  ASSERT_TRUE(unstage({"new.txt"}).ok());
  EXPECT_EQ(index_of(repo), index_of(twin_));
  EXPECT_EQ(git(repo, {"status", "--porcelain=v2", "-uall"}), git(twin_, {"status", "--porcelain=v2", "-uall"}));
}

// A long path is quoted cut in the error, so the status still fits gRPC's metadata.
TEST_F(PathOps, LongPathsAreQuotedBounded) {
  const std::string long_path = std::string(8000, 'p');
  for (grpc::Status s :
       {stage({"../" + long_path}), remove({"../" + long_path}, false), restore({long_path}, false, true, "")}) {
    EXPECT_NE(s.error_code(), grpc::StatusCode::OK);
    EXPECT_LT(s.error_message().size(), 4096u) << s.error_message().substr(0, 200);
  }
}

}  // namespace
}  // namespace ostrel::git_core::staging
