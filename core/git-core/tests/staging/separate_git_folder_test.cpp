// A repository registered at its git folder whose core.worktree names the tree elsewhere (a
// dotfiles-style repository): every write lands in the tree, never in the git folder, whose own
// "config", "HEAD" and "index" share their names with tracked files, and every read of the tree's
// files reads the tree. git on the same repository is the oracle.
#include <gtest/gtest.h>
#include <grpcpp/server_context.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "ostrel/common/atomic_file.h"
#include "ostrel/common/testing/backend_server.h"
#include "ostrel/common/testing/test_time.h"
#include "service/hook_service.h"
#include "service/repository_service.h"
#include "repo/registry.h"
#include "status/snapshot.h"
#include "status/stream.h"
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

  // git itself on this repository, run in the tree as a person runs it for such a repository.
  std::string git_here(std::vector<std::string> args) {
    args.insert(args.begin(),
                {"--git-dir=" + meta_.string(), "--work-tree=" + tree_.string(), "-c", "protocol.file.allow=always"});
    return git(tree_, args);
  }
  // A bare repository with two commits of "lib.txt", to be a submodule's source.
  fs::path make_source(const std::string& name) {
    const fs::path seed = dir_.path / (name + "-seed");
    testing::init_repo(seed);
    testing::commit_file(seed, "lib.txt", "one\n", "one");
    testing::commit_file(seed, "lib.txt", "two\n", "two");
    const fs::path bare = dir_.path / (name + ".git");
    git(dir_.path, {"clone", "-q", "--bare", seed.string(), bare.string()});
    return bare;
  }
  // The submodules the service lists, as "<path in the tree> <recorded commit> <url>" lines.
  std::string listed_submodules() {
    auto req = for_repo<v1::ListSubmodulesRequest>();
    v1::ListSubmodulesResponse resp;
    grpc::Status s = svc.ListSubmodules(nullptr, &req, &resp);
    EXPECT_TRUE(s.ok()) << s.error_message();
    std::string out;
    for (const auto& m : resp.submodules())
      out += fs::path(m.path()).lexically_relative(tree_).string() + " " + m.head_oid() + " " + m.url() + "\n";
    return out;
  }
  // The same from `git submodule status` and the tree's .gitmodules.
  std::string git_submodules() {
    std::string out;
    std::istringstream in(git_here({"submodule", "status"}));
    for (std::string line; std::getline(in, line);) {
      std::istringstream words(line.substr(1));
      std::string oid, path;
      words >> oid >> path;
      const std::string name =
          testing::trimmed(git_here({"config", "-f", ".gitmodules", "--get-regexp", "^submodule\\..*\\.path$", path}));
      const std::string key = name.substr(0, name.rfind(".path ")) + ".url";
      out += path + " " + oid + " " + testing::trimmed(git_here({"config", "-f", ".gitmodules", key})) + "\n";
    }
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

// Every reader of the tree's files against git's answer for the same repository: nothing of the
// git folder (its "config", "HEAD", "index", "objects", "hooks") may show as the tree's.
TEST_F(SeparateGitFolder, ReadersAnswerAsGitDoes) {
  const fs::path lib = make_source("lib");
  git_here({"submodule", "add", "-q", "--", lib.string(), "mods/lib"});
  write(tree_ / ".gitignore", "*.log\n");
  write(tree_ / ".pre-commit-config.yaml", "repos: []\n");
  git_here({"add", ".gitignore", ".pre-commit-config.yaml"});
  git_here({"commit", "-qm", "tree files"});
  own_["config"] = read_file(meta_ / "config");  // with the submodule's section git wrote
  write(tree_ / "notes.txt", "untracked\n");
  write(tree_ / "drafts" / "one.txt", "untracked\n");

  const auto wip_root = [&] {
    auto req = for_repo<v1::TreeListRequest>();
    req.set_commit_sha("WIP");
    v1::TreeListResponse resp;
    grpc::Status s = svc.GetTreeList(nullptr, &req, &resp);
    EXPECT_TRUE(s.ok()) << s.error_message();
    std::set<std::string> names;
    for (const auto& e : resp.entries()) names.insert(e.name() + (e.id() == "UNTRACKED" ? " untracked" : " tracked"));
    std::string out;
    for (const auto& n : names) out += n + "\n";
    return out;
  };
  // The first components of what git lists as tracked, and as untracked.
  const auto git_root = [&] {
    std::set<std::string> names;
    for (bool tracked : {true, false}) {
      std::istringstream in(tracked ? git_here({"ls-files"}) : git_here({"ls-files", "-o", "--directory"}));
      for (std::string line; std::getline(in, line);)
        names.insert(line.substr(0, line.find('/')) + (tracked ? " tracked" : " untracked"));
    }
    std::string out;
    for (const auto& n : names) out += n + "\n";
    return out;
  };
  const auto hygiene = [&] {
    auto req = for_repo<v1::GetRepoHygieneRequest>();
    v1::GetRepoHygieneResponse resp;
    grpc::Status s = svc.GetRepoHygiene(nullptr, &req, &resp);
    EXPECT_TRUE(s.ok()) << s.error_message();
    return resp.gitignore().path() + (resp.gitignore().exists() ? "\n" : " missing\n") + resp.gitignore().content();
  };
  const std::string top = testing::trimmed(git_here({"rev-parse", "--show-toplevel"}));
  const auto hooks_listing = [&] {
    service::HookServiceImpl hooks{ctx};
    auto req = for_repo<v1::ListHooksRequest>();
    v1::ListHooksResponse resp;
    grpc::Status s = hooks.ListHooks(nullptr, &req, &resp);
    EXPECT_TRUE(s.ok()) << s.error_message();
    return resp.has_pre_commit_config() ? resp.pre_commit_path() : std::string("none");
  };
  const auto signals = [&] {
    auto p = status::resolve_status_signal_paths(ctx, meta_.string(), id_);
    return (p.head ? p.head->lexically_normal().string() : "none") + " " +
           (p.index ? p.index->lexically_normal().string() : "none");
  };
  const std::string git_dir = testing::trimmed(git_here({"rev-parse", "--absolute-git-dir"}));

  struct Row {
    const char* reader;
    std::function<std::string()> ours;
    std::string git;
  };
  const Row rows[] = {
      {"submodules", [&] { return listed_submodules(); }, git_submodules()},
      {"working-tree listing", wip_root, git_root()},
      {"hygiene .gitignore", hygiene, top + "/.gitignore\n" + git_here({"show", "HEAD:.gitignore"})},
      {"pre-commit configuration", hooks_listing,
       git_here({"ls-files", ".pre-commit-config.yaml"}).empty() ? "none" : top + "/.pre-commit-config.yaml"},
      {"status signals", signals, git_dir + "/HEAD " + git_dir + "/index"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.reader);
    EXPECT_EQ(row.ours(), row.git);
  }
  EXPECT_NE(git_submodules(), "") << "the submodule is there for git too";
  expect_git_folder_intact(false);
}

// A rule of the tree's own hook rules is found there and its command runs in the tree, where git
// says the repository's files are.
TEST_F(SeparateGitFolder, ProposedCommandsComeFromAndRunInTheTree) {
  write(tree_ / ".zazuvuro" / "hooks.json", R"({"hooks":[{"name":"Where","triggers":["a.txt"],"run":"pwd"}]})");
  auto req = for_repo<v1::RunProposedActionRequest>();
  req.mutable_action()->set_name("Where");
  req.mutable_action()->set_run("pwd");
  v1::RunProposedActionResponse resp;
  grpc::Status s = svc.RunProposedAction(nullptr, &req, &resp);
  ASSERT_TRUE(s.ok()) << s.error_message();
  EXPECT_EQ(resp.stdout(), git_here({"rev-parse", "--show-toplevel"}));
  expect_git_folder_intact();
}

// Answers every snapshot call with nothing, noting the folder it was asked to follow.
class NotingIndexer final : public v1::IndexerService::Service {
 public:
  grpc::Status GetSnapshot(grpc::ServerContext*, const v1::IndexerSnapshotRequest* req,
                           grpc::ServerWriter<v1::IndexerSnapshotResponse>*) override {
    std::lock_guard lock(mu);
    if (!req->path_hint().empty() && !hint) hint = req->path_hint();
    seen.notify_all();
    return {grpc::StatusCode::NOT_FOUND, "no snapshot available yet"};
  }
  std::mutex mu;
  std::condition_variable seen;
  std::optional<std::string> hint;
};

// The status stream has the indexer follow the tree (where the edits are made), not the git
// folder, and sends git's changes.
TEST_F(SeparateGitFolder, StatusStreamHasTheIndexerFollowTheTree) {
  using namespace std::chrono_literals;
  ::setenv("OSTREL_SERVICE_TOKEN", "separate-folder-token", 1);
  NotingIndexer indexer;
  int port = 0;
  auto server = ostrel::testing::serve_backend("127.0.0.1:0", {&indexer}, &port);
  ::setenv("OSTREL_INDEXER_ADDR", ("http://127.0.0.1:" + std::to_string(port)).c_str(), 1);
  write(tree_ / "config", counted_lines(1, 20, "edited", 4));

  std::mutex mu;
  std::condition_variable sent;
  std::vector<std::string> first_paths;
  bool any_sent = false;
  std::atomic<bool> stop{false};
  status::StreamIo io{[&] { return stop.load(); },
                      [&](const v1::StatusUpdate& u) {
                        std::lock_guard lock(mu);
                        if (!any_sent)
                          for (const auto& c : u.changes()) first_paths.push_back(c.path().raw());
                        any_sent = true;
                        sent.notify_all();
                        return true;
                      }};
  std::thread stream([&] { (void)status::run_status_stream(ctx, id_, meta_.string(), io); });
  {
    std::unique_lock lock(indexer.mu);
    indexer.seen.wait_for(lock, 60s, [&] { return indexer.hint.has_value(); });
  }
  {
    std::unique_lock lock(mu);
    sent.wait_for(lock, 60s, [&] { return any_sent; });
  }
  stop = true;
  stream.join();
  server->Shutdown(std::chrono::system_clock::now() + 2s);
  ::unsetenv("OSTREL_INDEXER_ADDR");

  EXPECT_EQ(indexer.hint.value_or("none"), testing::trimmed(git_here({"rev-parse", "--show-toplevel"})));
  EXPECT_EQ(first_paths, testing::nonempty_lines(git_here({"diff", "--name-only"})));
}

// Follows the repository it is named, then names what the test gives it, as the indexer does for
// a tree it cannot see the repository of: a tracked file an ignore rule matches is never named.
class NamingIndexer final : public v1::IndexerService::Service {
 public:
  grpc::Status GetSnapshot(grpc::ServerContext* rpc_ctx, const v1::IndexerSnapshotRequest* req,
                           grpc::ServerWriter<v1::IndexerSnapshotResponse>* writer) override {
    v1::IndexerSnapshotResponse listing;
    listing.mutable_snapshot()->set_repo_id(req->repo_id());
    if (!writer->Write(listing)) return grpc::Status::OK;
    std::unique_lock lock(mu);
    ++followers;
    changed.notify_all();
    while (!rpc_ctx->IsCancelled()) {
      if (changed.wait_for(lock, std::chrono::milliseconds(50), [&] { return !named.empty(); })) {
        v1::IndexerSnapshotResponse batch;
        batch.mutable_snapshot()->set_repo_id(req->repo_id());
        for (const auto& p : named) {
          auto* c = batch.mutable_snapshot()->add_changes();
          c->set_path(p);
          c->set_kind(v1::SNAPSHOT_CHANGE_KIND_MODIFIED);
        }
        named.clear();
        lock.unlock();
        writer->Write(batch);
        lock.lock();
      }
    }
    return grpc::Status::OK;
  }
  std::mutex mu;
  std::condition_variable changed;
  std::vector<std::string> named;
  int followers = 0;
};

// A dotfiles tree that ignores everything and tracks its files by force: an edit of one the
// indexer does not name still reaches the stream, as git sees it.
TEST_F(SeparateGitFolder, StatusStreamSeesTrackedFilesTheIgnoreRulesMatch) {
  using namespace std::chrono_literals;
  write(tree_ / ".gitignore", "*\n");
  git_here({"add", "-f", ".gitignore"});
  git_here({"commit", "-qm", "ignore the rest of home"});
  ::setenv("OSTREL_SERVICE_TOKEN", "separate-folder-token", 1);
  NamingIndexer indexer;
  int port = 0;
  auto server = ostrel::testing::serve_backend("127.0.0.1:0", {&indexer}, &port);
  ::setenv("OSTREL_INDEXER_ADDR", ("http://127.0.0.1:" + std::to_string(port)).c_str(), 1);

  std::mutex mu;
  std::condition_variable sent;
  std::vector<std::vector<std::string>> updates;
  std::atomic<bool> stop{false};
  status::StreamIo io{[&] { return stop.load(); },
                      [&](const v1::StatusUpdate& u) {
                        std::lock_guard lock(mu);
                        updates.emplace_back();
                        for (const auto& c : u.changes()) updates.back().push_back(c.path().raw());
                        sent.notify_all();
                        return true;
                      }};
  std::thread stream([&] { (void)status::run_status_stream(ctx, id_, meta_.string(), io); });
  {
    std::unique_lock lock(indexer.mu);
    indexer.changed.wait_for(lock, 60s, [&] { return indexer.followers > 0; });
  }
  {
    std::unique_lock lock(mu);
    sent.wait_for(lock, 60s, [&] { return !updates.empty(); });
  }
  std::this_thread::sleep_for(1s);  // the stream has looked since the indexer began to follow
  write(tree_ / "config", counted_lines(1, 20, "edited", 4));
  {
    std::lock_guard lock(indexer.mu);
    indexer.named = {"unrelated.txt"};  // "config" is ignored, and the indexer sees no repository
    indexer.changed.notify_all();
  }
  bool seen = false;
  {
    std::unique_lock lock(mu);
    seen = sent.wait_for(lock, 30s, [&] { return updates.size() > 1; });
  }
  stop = true;
  stream.join();
  server->Shutdown(std::chrono::system_clock::now() + 2s);
  ::unsetenv("OSTREL_INDEXER_ADDR");

  ASSERT_TRUE(seen) << "no update after the edit";
  EXPECT_EQ(updates.back(), testing::nonempty_lines(git_here({"diff", "--name-only"})));
}

// The submodule writers against git's own submodule commands on a twin of the same shape: the
// .gitmodules entry, the gitlink and the checkout land in the tree, the module's repository in the
// git folder's "modules", and deinit, update and remove act there too.
TEST_F(SeparateGitFolder, SubmoduleWritersWorkInTheTree) {
  const fs::path lib = make_source("lib");
  // The twin: the same repository copied before the change, given the submodule by git.
  const fs::path twin_meta = dir_.path / "twin.git";
  const fs::path twin_tree = dir_.path / "twin-home";
  fs::copy(meta_, twin_meta, fs::copy_options::recursive);
  fs::copy(tree_, twin_tree, fs::copy_options::recursive);
  const auto twin = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {"--git-dir=" + twin_meta.string(), "--work-tree=" + twin_tree.string(), "-c",
                               "protocol.file.allow=always"});
    return git(twin_tree, args);
  };
  twin({"config", "core.worktree", twin_tree.string()});
  twin({"submodule", "add", "-q", "--", lib.string(), "mods/lib"});
  twin({"commit", "-qm", "add lib"});

  auto add = for_repo<v1::AddSubmoduleRequest>();
  add.set_url(lib.string());
  add.set_path("mods/lib");
  v1::SyncResponse done;
  grpc::Status s = svc.AddSubmodule(nullptr, &add, &done);
  ASSERT_TRUE(s.ok()) << s.error_message();
  EXPECT_EQ(read_file(tree_ / ".gitmodules"), read_file(twin_tree / ".gitmodules"));
  EXPECT_EQ(git_here({"ls-files", "-s", "mods/lib", ".gitmodules"}),
            twin({"ls-files", "-s", "mods/lib", ".gitmodules"}));
  EXPECT_EQ(git_here({"submodule", "status"}), twin({"submodule", "status"}));
  EXPECT_TRUE(fs::is_directory(meta_ / "modules" / "mods" / "lib"));
  git_here({"commit", "-qm", "add lib"});
  EXPECT_EQ(listed_submodules(), git_submodules());

  auto on_path = [&](const char* what, const std::string& path, bool force = false) {
    auto req = for_repo<v1::SubmodulePathRequest>();
    req.set_path(path);
    req.set_force(force);
    v1::SyncResponse resp;
    grpc::Status st = std::string(what) == "deinit"   ? svc.DeinitSubmodule(nullptr, &req, &resp)
                      : std::string(what) == "update" ? svc.UpdateSubmodule(nullptr, &req, &resp)
                                                      : svc.RemoveSubmodule(nullptr, &req, &resp);
    EXPECT_TRUE(st.ok()) << what << " " << path << ": " << st.error_message();
  };
  on_path("deinit", "mods/lib");
  EXPECT_FALSE(fs::exists(tree_ / "mods" / "lib" / "lib.txt"));
  EXPECT_EQ(git_here({"submodule", "status"}).substr(0, 1), "-") << "not checked out, as git sees it";
  on_path("update", "mods/lib");
  EXPECT_EQ(read_file(tree_ / "mods" / "lib" / "lib.txt"), "two\n");
  EXPECT_EQ(git_here({"submodule", "status"}), twin({"submodule", "status"}));

  // A submodule whose repository lives in its own folder (an existing clone added in place): deinit
  // moves that repository into the git folder's "modules" with git's own command, run in the tree.
  git(dir_.path, {"clone", "-q", lib.string(), (tree_ / "mods" / "own").string()});
  git_here({"submodule", "add", "-q", "--", lib.string(), "mods/own"});
  ASSERT_TRUE(fs::is_directory(tree_ / "mods" / "own" / ".git"));
  on_path("deinit", "mods/own");
  EXPECT_FALSE(fs::exists(tree_ / "mods" / "own" / ".git"));
  EXPECT_TRUE(fs::is_directory(meta_ / "modules" / "mods" / "own")) << "its commits are kept";

  on_path("remove", "mods/lib");
  on_path("remove", "mods/own", true);  // no longer checked out: its cleanliness cannot be asked
  EXPECT_FALSE(fs::exists(tree_ / ".gitmodules"));
  EXPECT_EQ(git_here({"ls-files", "mods", ".gitmodules"}), "");
  EXPECT_EQ(listed_submodules(), "");
  EXPECT_FALSE(fs::exists(meta_ / ".gitmodules"));
  EXPECT_FALSE(fs::exists(meta_ / "mods"));
  EXPECT_FALSE(fs::exists(tree_ / ".git"));
  EXPECT_EQ(read_file(meta_ / "HEAD"), own_["HEAD"]);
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
