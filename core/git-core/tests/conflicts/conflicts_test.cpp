// Conflict state, resolution, continue, abort and preflight against git itself: the state is
// compared with `git ls-files -u` and `git show :<n>:<path>`, every resolution and continuation
// with the same steps by git on a twin repository, the preflight with `git merge-tree`.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "ostrel/base/utf8.h"
#include "repo/registry.h"
#include "service/repository_service.h"
#include "tests/support/fixture.h"
#include "tests/support/repo_state.h"

namespace ostrel::git_core::conflicts {
namespace {

using namespace gitclient::v1;
using testing::commit_file;
using testing::git;
using testing::init_repo;
using testing::run;
using testing::slurp;
using testing::TempDir;
using testing::write;
namespace fs = std::filesystem;

// Identity and dates fixed for the service's git children and the twin's, so commit ids match.
const auto kConflictsEnv =
    testing::GitEnvironment().own_home().test_identity().fixed_dates().no_editor().own_repository().add();

// git's own answer for stage `n` of `path`, byte for byte.
std::string stage(const fs::path& repo, int n, const std::string& path) {
  return run({"git", "show", ":" + std::to_string(n) + ":" + path}, repo).out;
}

std::string rev(const fs::path& repo, const std::string& r) {
  auto out = run({"git", "rev-parse", "-q", "--verify", r}, repo).out;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

std::string ostrel_refs(const fs::path& repo) {
  return run({"git", "for-each-ref", "--format=%(refname)", "refs/ostrel/"}, repo).out;
}

// Two branches that change a.txt and b.txt differently: main and "other" from a common base.
void build_diverged(const fs::path& repo) {
  init_repo(repo);
  commit_file(repo, "a.txt", "base a\n", "base");
  commit_file(repo, "b.txt", "base b\n", "base b");
  git(repo, {"checkout", "-q", "-b", "other"});
  write(repo / "a.txt", "theirs a\n");
  write(repo / "b.txt", "theirs b\n");
  git(repo, {"commit", "-qam", "their change"});
  git(repo, {"checkout", "-q", "main"});
  write(repo / "a.txt", "ours a\n");
  write(repo / "b.txt", "ours b\n");
  git(repo, {"commit", "-qam", "our change"});
}

// Copies of one diverged repository built once per test program: git processes are what these
// tests spend their time on.
void diverge(const fs::path& repo) {
  static const TempDir made;
  static const bool built = (build_diverged(made.path / "r"), true);
  (void)built;
  fs::copy(made.path / "r", repo, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
}

struct Fixture {
  TempDir run_dir, dir;
  ServiceContext ctx;
  service::RepositoryServiceImpl svc{ctx};
  fs::path repo, twin;
  std::string id;

  // `setup` builds both the repository and its twin; the service works on the first.
  explicit Fixture(const std::function<void(const fs::path&)>& setup) {
    init_context(ctx, run_dir.path);
    repo = dir.path / "r";
    twin = dir.path / "twin";
    setup(repo);
    fs::copy(repo, twin, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    id = repo::register_repo(ctx, repo);
  }
  template <class R>
  R with_id(R req) {
    req.mutable_repo_id()->set_value(id);
    return req;
  }
  GetConflictStateResponse state() {
    GetConflictStateResponse resp;
    auto req = with_id(GetConflictStateRequest());
    EXPECT_TRUE(svc.GetConflictState(nullptr, &req, &resp).ok());
    return resp;
  }
  grpc::Status resolve(const std::string& path, int side, const std::string& content = {}) {
    auto req = with_id(ResolveConflictFileRequest());
    req.set_path(path);
    req.set_side(static_cast<ConflictResolutionSide>(side));
    req.set_merged_content(content);
    ResolveConflictFileResponse resp;
    return svc.ResolveConflictFile(nullptr, &req, &resp);
  }
  grpc::Status cont(const std::string& message = {}, SyncResponse* out = nullptr) {
    auto req = with_id(ContinueConflictOperationRequest());
    req.set_message(message);
    SyncResponse resp;
    return svc.ContinueConflictOperation(nullptr, &req, out ? out : &resp);
  }
  grpc::Status abort() {
    auto req = with_id(AbortConflictOperationRequest());
    SyncResponse resp;
    return svc.AbortConflictOperation(nullptr, &req, &resp);
  }
  grpc::Status undo() {
    auto req = with_id(RebaseCheckpointRequest());
    RebaseCheckpointResponse resp;
    return svc.UndoLatestRebase(nullptr, &req, &resp);
  }
};

// Every conflicted file's sides against git: paths in the order of `ls-files -u`, the stage
// contents, the commits and labels.
void expect_matches_git(const fs::path& repo, const GetConflictStateResponse& st, const std::string& incoming) {
  std::vector<std::string> paths;
  std::istringstream lines(run({"git", "ls-files", "-u"}, repo).out);
  for (std::string l; std::getline(lines, l);) {
    auto p = l.substr(l.find('\t') + 1);
    if (paths.empty() || paths.back() != p) paths.push_back(p);
  }
  ASSERT_EQ(st.conflicts_size(), static_cast<int>(paths.size()));
  std::string head = rev(repo, "HEAD");
  for (int i = 0; i < st.conflicts_size(); ++i) {
    const auto& f = st.conflicts(i);
    SCOPED_TRACE(f.path());
    EXPECT_EQ(f.path(), paths[i]);
    EXPECT_EQ(f.base().content(), lossy_utf8(stage(repo, 1, f.path())));
    EXPECT_EQ(f.ours().content(), lossy_utf8(stage(repo, 2, f.path())));
    EXPECT_EQ(f.theirs().content(), lossy_utf8(stage(repo, 3, f.path())));
    EXPECT_EQ(f.base().author(), "Common Ancestor");
    EXPECT_EQ(f.base().message(), "Common ancestor");
    EXPECT_EQ(f.base().hash(), "");
    EXPECT_EQ(f.base().timestamp(), 0);
    EXPECT_EQ(f.ours().hash(), head);
    EXPECT_EQ(f.ours().timestamp(), 1700000000);
    EXPECT_EQ(f.theirs().hash(), incoming);
    if (incoming.empty()) {
      EXPECT_EQ(f.theirs().author(), "Incoming Branch");
      EXPECT_EQ(f.theirs().message(), "Incoming changes");
      EXPECT_EQ(f.theirs().timestamp(), 0);
    }
  }
}

TEST(ConflictState, CleanRepositoryIsInactive) {
  Fixture f(diverge);
  auto st = f.state();
  EXPECT_FALSE(st.active());
  EXPECT_EQ(st.operation(), CONFLICT_OPERATION_UNSPECIFIED);
  EXPECT_EQ(st.current_ref(), "refs/heads/main");
  EXPECT_EQ(st.incoming_ref(), "");
  EXPECT_EQ(st.conflicts_size(), 0);
}

// Each operation stopped on the same two conflicts: operation, incoming commit, sides as git
// shows them.
TEST(ConflictState, EachOperationAgainstGit) {
  struct Case {
    const char* name;
    std::vector<std::string> start;
    ConflictOperation op;
    const char* incoming;  // the pseudo-ref git leaves, or "" when none
    const char* current_ref;
  };
  const Case cases[] = {
      {"merge", {"merge", "other"}, CONFLICT_OPERATION_MERGE, "MERGE_HEAD", "refs/heads/main"},
      {"cherry-pick", {"cherry-pick", "other"}, CONFLICT_OPERATION_CHERRY_PICK, "CHERRY_PICK_HEAD", "refs/heads/main"},
      {"revert", {"revert", "--no-edit", "HEAD"}, CONFLICT_OPERATION_REVERT, "REVERT_HEAD", "refs/heads/main"},
      {"rebase", {"rebase", "other"}, CONFLICT_OPERATION_REBASE, "", "HEAD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f([&](const fs::path& repo) {
      diverge(repo);
      if (std::string(c.name) == "revert") {
        // The commit to revert changed a line that a later commit changed again.
        write(repo / "a.txt", "later a\n");
        write(repo / "b.txt", "later b\n");
        git(repo, {"commit", "-qam", "later"});
        git(repo, {"checkout", "-q", "HEAD~1"});
        git(repo, {"checkout", "-q", "-B", "main", "HEAD@{1}"});
      }
    });
    std::vector<std::string> start = c.start;
    if (std::string(c.name) == "revert") start = {"revert", "--no-edit", "HEAD~1"};
    EXPECT_NE(run(
                  [&] {
                    std::vector<std::string> a{"git"};
                    a.insert(a.end(), start.begin(), start.end());
                    return a;
                  }(),
                  f.repo)
                  .status,
              0);
    auto st = f.state();
    EXPECT_TRUE(st.active());
    EXPECT_EQ(st.operation(), c.op);
    EXPECT_EQ(st.current_ref(), c.current_ref);
    std::string incoming = *c.incoming ? rev(f.repo, c.incoming) : "";
    EXPECT_EQ(st.incoming_ref(), incoming);
    EXPECT_EQ(st.conflicts_size(), 2);
    expect_matches_git(f.repo, st, incoming);
  }
}

// Add/add (no ancestor), modify/delete, a binary file, and an author name that is not UTF-8.
TEST(ConflictState, KindsOfConflict) {
  Fixture f([](const fs::path& repo) {
    init_repo(repo);
    commit_file(repo, "gone.txt", "base\n", "base");
    commit_file(repo, "bin.dat", std::string("\x00\x01\xff", 3), "binary");
    git(repo, {"checkout", "-q", "-b", "other"});
    write(repo / "added.txt", "theirs\n");
    write(repo / "gone.txt", "changed\n");
    write(repo / "bin.dat", std::string("\x00\x02\xfe", 3));
    git(repo, {"add", "-A"});
    // git would re-encode the name; the commit object is written by hand so it stays Latin-1.
    std::string tree = git(repo, {"write-tree"}).substr(0, 40);
    std::string parent = git(repo, {"rev-parse", "HEAD"}).substr(0, 40);
    std::string body = "tree " + tree + "\nparent " + parent + "\nauthor Bad \xff Name <a@b> 1700000000 +0000\n" +
                       "committer Test Committer <c@d> 1700000000 +0000\n\ntheirs\n";
    std::string id = git(repo, {"hash-object", "-w", "-t", "commit", "--literally", "--stdin"}, body).substr(0, 40);
    git(repo, {"update-ref", "refs/heads/other", id});
    git(repo, {"reset", "-q", "--hard"});
    git(repo, {"checkout", "-q", "main"});
    write(repo / "added.txt", "ours\n");
    write(repo / "bin.dat", std::string("\x00\x03\xfd", 3));
    git(repo, {"rm", "-q", "gone.txt"});
    git(repo, {"add", "-A"});
    git(repo, {"commit", "-qm", "ours"});
  });
  EXPECT_NE(run({"git", "merge", "other"}, f.repo).status, 0);
  auto st = f.state();
  ASSERT_EQ(st.conflicts_size(), 3);
  std::string incoming = rev(f.repo, "MERGE_HEAD");
  expect_matches_git(f.repo, st, incoming);
  for (const auto& c : st.conflicts()) {
    SCOPED_TRACE(c.path());
    EXPECT_EQ(c.theirs().hash(), incoming);
    EXPECT_EQ(c.theirs().author(), "Incoming Branch");  // the name is not UTF-8
    EXPECT_EQ(c.theirs().message(), "theirs");
  }
  EXPECT_EQ(st.conflicts(0).path(), "added.txt");
  EXPECT_EQ(st.conflicts(0).base().content(), "");
  EXPECT_EQ(st.conflicts(1).path(), "bin.dat");
  EXPECT_EQ(st.conflicts(1).ours().content(), std::string("\x00\x03\xef\xbf\xbd", 5));
  EXPECT_EQ(st.conflicts(2).path(), "gone.txt");
  EXPECT_EQ(st.conflicts(2).ours().content(), "");
}

// Resolved but not committed: the operation is still active; a file that still holds a marker
// line is found by the last fallback.
TEST(ConflictState, MarkerFallbackAfterStaging) {
  Fixture f(diverge);
  EXPECT_NE(run({"git", "merge", "other"}, f.repo).status, 0);
  git(f.repo, {"add", "a.txt", "b.txt"});
  auto st = f.state();
  EXPECT_TRUE(st.active());
  ASSERT_EQ(st.conflicts_size(), 2);
  EXPECT_EQ(st.conflicts(0).path(), "a.txt");
  EXPECT_EQ(st.conflicts(0).ours().content(), "");  // no stages left
  write(f.repo / "a.txt", "fixed\n");
  write(f.repo / "b.txt", "fixed\n");
  EXPECT_EQ(f.state().conflicts_size(), 0);
}

// Ours, theirs and a merged text, then continue: the same commit, index and files as git's own
// checkout --ours / --theirs, add and commit --no-edit on the twin.
TEST(ConflictResolve, MergeMatchesGitTwin) {
  Fixture f(diverge);
  for (const auto& r : {f.repo, f.twin}) EXPECT_NE(run({"git", "merge", "other"}, r).status, 0);
  ASSERT_TRUE(f.resolve("a.txt", 1).ok());
  ASSERT_TRUE(f.resolve(" b.txt ", 2).ok());
  git(f.twin, {"checkout", "--ours", "--", "a.txt"});
  git(f.twin, {"add", "--", "a.txt"});
  git(f.twin, {"checkout", "--theirs", "--", "b.txt"});
  git(f.twin, {"add", "--", "b.txt"});
  write(f.twin / "b.txt", "merged\nno newline");
  git(f.twin, {"add", "--", "b.txt"});
  ASSERT_TRUE(f.resolve((f.repo / "b.txt").string(), 3, "merged\nno newline").ok());  // absolute inside
  EXPECT_EQ(testing::repo_state(f.repo), testing::repo_state(f.twin));
  SyncResponse resp;
  ASSERT_TRUE(f.cont("  ", &resp).ok());
  EXPECT_EQ(resp.message(), "Conflict operation completed");
  // A plain `git commit` that takes the prepared message as it is: its "# Conflicts:" lines go.
  git(f.twin, {"-c", "core.editor=true", "commit"});
  EXPECT_EQ(testing::repo_state(f.repo), testing::repo_state(f.twin));
  EXPECT_EQ(run({"git", "log", "-1", "--format=%B"}, f.repo).out, "Merge branch 'other'\n\n");
  EXPECT_FALSE(f.state().active());
  EXPECT_NE(ostrel_refs(f.repo), "");  // the continuation is undoable
}

// A merge started by the branch's full name, stopped and continued: named as git names
// `git merge other`, not after "refs/heads/other"; a name that another reference would take
// stays whole.
TEST(ConflictResolve, MergeByFullNameIsNamedAsGitNamesIt) {
  struct Case {
    const char* name;
    bool shadowing_tag;
    const char* subject;
  };
  for (const Case& c : {Case{"branch name", false, "Merge branch 'other'"},
                        Case{"a tag of the same name", true, "Merge branch 'refs/heads/other'"}}) {
    SCOPED_TRACE(c.name);
    Fixture f(diverge);
    if (c.shadowing_tag) git(f.repo, {"tag", "other", "HEAD"});
    auto req = f.with_id(GitMergeRequest());
    req.set_source("refs/heads/other");
    SyncResponse resp;
    EXPECT_FALSE(f.svc.GitMerge(nullptr, &req, &resp).ok());  // stops on the conflicts
    git(f.repo, {"add", "a.txt", "b.txt"});
    ASSERT_TRUE(f.cont().ok());
    EXPECT_EQ(run({"git", "log", "-1", "--format=%B"}, f.repo).out, std::string(c.subject) + "\n\n");
    EXPECT_EQ(run({"git", "rev-parse", "HEAD^2"}, f.repo).out,
              run({"git", "rev-parse", "refs/heads/other"}, f.repo).out);
  }
}

// Each name the application merges by (the full reference its menus hold, a commit id), against
// `git merge` with the name a person types on a twin: the message git prepares, "# Conflicts:"
// list and all, and the commit recorded once the conflicts are resolved, as a plain `git commit`
// records it.
TEST(ConflictResolve, MergeMessageMatchesGitForEveryKindOfName) {
  struct Case {
    const char* source;
    const char* typed;
  };
  for (const Case& c : {Case{"refs/heads/other", "other"}, Case{"refs/remotes/origin/other", "origin/other"},
                        Case{"refs/tags/light", "light"}, Case{"refs/tags/annotated", "annotated"}, Case{"", ""}}) {
    Fixture f([](const fs::path& repo) {
      diverge(repo);
      git(repo, {"update-ref", "refs/remotes/origin/other", "other"});
      git(repo, {"tag", "light", "other"});
      git(repo, {"tag", "-a", "annotated", "-m", "tag note", "other"});
    });
    // The last case merges by commit id, which both sides name alike.
    std::string source = *c.source ? c.source : rev(f.repo, "other");
    std::string typed = *c.typed ? c.typed : source;
    SCOPED_TRACE(source);
    auto req = f.with_id(GitMergeRequest());
    req.set_source(source);
    SyncResponse resp;
    EXPECT_FALSE(f.svc.GitMerge(nullptr, &req, &resp).ok());  // stops on the conflicts
    EXPECT_NE(run({"git", "merge", typed}, f.twin).status, 0);
    std::string prepared = slurp(f.twin / ".git" / "MERGE_MSG");
    EXPECT_NE(prepared.find("\n# Conflicts:\n#\ta.txt\n#\tb.txt\n"), std::string::npos) << prepared;
    EXPECT_EQ(slurp(f.repo / ".git" / "MERGE_MSG"), prepared);
    for (const auto& r : {f.repo, f.twin}) git(r, {"add", "a.txt", "b.txt"});
    ASSERT_TRUE(f.cont().ok());
    git(f.twin, {"-c", "core.editor=true", "commit", "-q"});
    std::string recorded = run({"git", "log", "-1", "--format=%B"}, f.repo).out;
    EXPECT_EQ(recorded, run({"git", "log", "-1", "--format=%B"}, f.twin).out);
    EXPECT_EQ(recorded.find("Conflicts"), std::string::npos) << recorded;
    EXPECT_EQ(testing::repo_state(f.repo), testing::repo_state(f.twin));
  }
}

TEST(ConflictResolve, MergeWithMessage) {
  Fixture f(diverge);
  for (const auto& r : {f.repo, f.twin}) {
    EXPECT_NE(run({"git", "merge", "other"}, r).status, 0);
    git(r, {"add", "a.txt", "b.txt"});
  }
  ASSERT_TRUE(f.cont("  merged by hand \n").ok());
  git(f.twin, {"commit", "-m", "merged by hand"});
  EXPECT_EQ(testing::repo_state(f.repo), testing::repo_state(f.twin));
}

// A cherry-pick and a revert continue with git's own --continue, the message ignored.
TEST(ConflictResolve, PickAndRevertContinue) {
  for (std::string op : {"cherry-pick", "revert"}) {
    SCOPED_TRACE(op);
    Fixture f(diverge);
    std::vector<std::string> start = op == "cherry-pick"
                                         ? std::vector<std::string>{"git", "cherry-pick", "other"}
                                         : std::vector<std::string>{"git", "revert", "--no-edit", "HEAD~1"};
    for (const auto& r : {f.repo, f.twin}) {
      if (op == "revert") {
        write(r / "a.txt", "later a\n");
        git(r, {"commit", "-qam", "later"});
      }
      EXPECT_NE(run(start, r).status, 0);
    }
    ASSERT_TRUE(f.resolve("a.txt", 1).ok());
    git(f.twin, {"checkout", "--ours", "--", "a.txt"});
    git(f.twin, {"add", "a.txt"});
    if (op == "cherry-pick") {
      ASSERT_TRUE(f.resolve("b.txt", 2).ok());
      git(f.twin, {"checkout", "--theirs", "--", "b.txt"});
      git(f.twin, {"add", "b.txt"});
    }
    ASSERT_TRUE(f.cont("ignored").ok());
    git(f.twin, {op, "--continue"});
    EXPECT_EQ(testing::repo_state(f.repo), testing::repo_state(f.twin));
  }
}

// A rebase continued through the service, then undone: back at the branch tip from before the
// rebase, not at the half-replayed commit it stopped on.
TEST(ConflictResolve, RebaseContinueThenUndo) {
  Fixture f([](const fs::path& repo) {
    diverge(repo);
    commit_file(repo, "c.txt", "more\n", "second ours");
  });
  std::string before = rev(f.repo, "main");
  std::string before_state = testing::repo_state(f.repo);
  for (const auto& r : {f.repo, f.twin}) EXPECT_NE(run({"git", "rebase", "other"}, r).status, 0);
  ASSERT_TRUE(f.resolve("a.txt", 3, "resolved a\n").ok());
  ASSERT_TRUE(f.resolve("b.txt", 3, "resolved b\n").ok());
  write(f.twin / "a.txt", "resolved a\n");
  write(f.twin / "b.txt", "resolved b\n");
  git(f.twin, {"add", "a.txt", "b.txt"});
  ASSERT_TRUE(f.cont().ok());
  git(f.twin, {"rebase", "--continue"});
  EXPECT_EQ(testing::repo_state(f.repo), testing::repo_state(f.twin));
  ASSERT_TRUE(f.undo().ok());
  EXPECT_EQ(rev(f.repo, "main"), before);
  EXPECT_EQ(testing::repo_state(f.repo), before_state);
}

// Abort gives back references, HEAD, index and every file byte from before the operation.
TEST(ConflictResolve, AbortRestoresEachOperation) {
  for (std::vector<std::string> start :
       {std::vector<std::string>{"merge", "other"}, std::vector<std::string>{"cherry-pick", "other"},
        std::vector<std::string>{"rebase", "other"}}) {
    SCOPED_TRACE(start[0]);
    Fixture f(diverge);
    write(f.repo / "untracked.txt", "keep\n");
    std::string before = testing::repo_state(f.repo);
    start.insert(start.begin(), "git");
    EXPECT_NE(run(start, f.repo).status, 0);
    ASSERT_TRUE(f.abort().ok());
    EXPECT_EQ(testing::repo_state(f.repo), before);
    EXPECT_EQ(ostrel_refs(f.repo), "");
  }
}

// Continue with conflicts left: git's text, and no restore point remains.
TEST(ConflictResolve, FailedContinueLeavesNoRestorePoint) {
  Fixture f(diverge);
  EXPECT_NE(run({"git", "merge", "other"}, f.repo).status, 0);
  auto st = f.cont();
  EXPECT_EQ(st.error_code(), grpc::StatusCode::INTERNAL);
  EXPECT_FALSE(st.error_message().empty());
  EXPECT_EQ(ostrel_refs(f.repo), "");
  EXPECT_EQ(f.state().conflicts_size(), 2);
}

// The refusals in their order, before anything is written; nothing in progress refuses continue
// and abort without a restore point.
TEST(ConflictResolve, RefusalsWriteNothing) {
  Fixture f(diverge);
  EXPECT_NE(run({"git", "merge", "other"}, f.repo).status, 0);
  std::string before = testing::repo_state(f.repo);
  struct Case {
    std::string path;
    int side;
    std::string content;
    grpc::StatusCode code;
    std::string text;
  };
  const Case cases[] = {
      {"  ", 0, "", grpc::StatusCode::INVALID_ARGUMENT, "path is required"},
      {"a.txt", 0, "", grpc::StatusCode::INVALID_ARGUMENT, "side is required"},
      {"a.txt", 7, "", grpc::StatusCode::INVALID_ARGUMENT, "side is required"},
      {"a.txt", 3, " \n\t\n", grpc::StatusCode::INVALID_ARGUMENT, "merged_content is required for manual resolution"},
      {"../x.txt", 3, "x", grpc::StatusCode::INVALID_ARGUMENT, "Invalid conflict path: invalid path"},
      {".git/config", 3, "x", grpc::StatusCode::INVALID_ARGUMENT,
       "Invalid conflict path: refusing to operate on .git internals"},
      {".git/config", 1, "", grpc::StatusCode::INVALID_ARGUMENT,
       "Invalid conflict path: refusing to operate on .git internals"},
      {(f.dir.path / "outside.txt").string(), 3, "x", grpc::StatusCode::INVALID_ARGUMENT,
       "Invalid conflict path: path is outside of the repository"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + " side " + std::to_string(c.side));
    auto st = f.resolve(c.path, c.side, c.content);
    EXPECT_EQ(st.error_code(), c.code);
    EXPECT_EQ(st.error_message(), c.text);
  }
  EXPECT_EQ(testing::repo_state(f.repo), before);
  EXPECT_FALSE(fs::exists(f.dir.path / "outside.txt"));
  EXPECT_FALSE(fs::exists(f.dir.path / "x.txt"));

  Fixture clean(diverge);
  for (auto st : {clean.cont(), clean.abort()}) {
    EXPECT_EQ(st.error_code(), grpc::StatusCode::FAILED_PRECONDITION);
    EXPECT_EQ(st.error_message(), "No conflict operation is active.");
  }
  EXPECT_EQ(ostrel_refs(clean.repo), "");
}

// A pattern in the path names one file: "*.txt" neither checks out nor stages the others.
TEST(ConflictResolve, PathsAreLiteral) {
  Fixture f(diverge);
  EXPECT_NE(run({"git", "merge", "other"}, f.repo).status, 0);
  for (const char* p : {"*.txt", ":(glob)*.txt"}) {
    SCOPED_TRACE(p);
    EXPECT_FALSE(f.resolve(p, 1).ok());
    EXPECT_EQ(f.state().conflicts_size(), 2);
  }
}

// A conflicted path that is a symbolic link to a file outside, and one under a symbolic-linked
// folder: refused, the outside file untouched.
TEST(ConflictResolve, SymlinksAreNeverFollowed) {
  Fixture f(diverge);
  EXPECT_NE(run({"git", "merge", "other"}, f.repo).status, 0);
  fs::path outside = f.dir.path / "outside";
  write(outside / "a.txt", "precious\n");
  fs::remove(f.repo / "a.txt");
  fs::create_symlink(outside / "a.txt", f.repo / "a.txt");
  fs::create_symlink(outside, f.repo / "linked");
  for (const char* p : {"a.txt", "linked/a.txt"}) {
    SCOPED_TRACE(p);
    auto st = f.resolve(p, 3, "overwritten\n");
    EXPECT_EQ(st.error_code(), grpc::StatusCode::INVALID_ARGUMENT);
    EXPECT_EQ(st.error_message().rfind("Invalid conflict path: ", 0), 0u) << st.error_message();
  }
  EXPECT_FALSE(f.resolve("linked/a.txt", 1).ok());
  EXPECT_EQ(slurp(outside / "a.txt"), "precious\n");
}

// The preflight against git's own merge of the same two commits; references, index, files and
// the object store unchanged after each.
TEST(ConflictPreflight, TableAgainstMergeTree) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> setup;  // leaves HEAD on main, the target is "other"
    ConflictPreflightStatus status;
  };
  auto branch = [](const fs::path& repo, const std::function<void()>& theirs, const std::function<void()>& ours) {
    git(repo, {"checkout", "-q", "-b", "other"});
    theirs();
    git(repo, {"checkout", "-q", "main"});
    ours();
  };
  TempDir made;
  init_repo(made.path / "r");
  commit_file(made.path / "r", "a.txt", "1\n2\n3\n4\n5\n6\n7\n8\n", "base");
  commit_file(made.path / "r", "b.txt", "1\n2\n3\n", "base b");
  commit_file(made.path / "r", "dir/one.txt", "one\n", "dir");
  auto base = [&](const fs::path& repo) { fs::copy(made.path / "r", repo, fs::copy_options::recursive); };
  const Case cases[] = {
      {"same commit",
       [&](const fs::path& r) {
         base(r);
         git(r, {"branch", "other"});
       },
       CONFLICT_PREFLIGHT_STATUS_ALREADY_UP_TO_DATE},
      {"ancestor",
       [&](const fs::path& r) {
         base(r);
         git(r, {"branch", "other", "HEAD~1"});
       },
       CONFLICT_PREFLIGHT_STATUS_ALREADY_UP_TO_DATE},
      {"descendant",
       [&](const fs::path& r) {
         base(r);
         branch(
             r, [&] { commit_file(r, "c.txt", "c\n", "c"); }, [] {});
       },
       CONFLICT_PREFLIGHT_STATUS_FAST_FORWARD},
      {"disjoint edits",
       [&](const fs::path& r) {
         base(r);
         branch(
             r, [&] { commit_file(r, "a.txt", "1\n2\n3\n4\n5\n6\n7\nX\n", "t"); },
             [&] { commit_file(r, "a.txt", "X\n2\n3\n4\n5\n6\n7\n8\n", "o"); });
       },
       CONFLICT_PREFLIGHT_STATUS_CLEAN_MERGE},
      {"same lines in two files",
       [&](const fs::path& r) {
         base(r);
         branch(
             r,
             [&] {
               commit_file(r, "a.txt", "T\n2\n3\n4\n5\n6\n7\n8\n", "t");
               commit_file(r, "b.txt", "T\n2\n3\n", "t");
             },
             [&] {
               commit_file(r, "a.txt", "O\n2\n3\n4\n5\n6\n7\n8\n", "o");
               commit_file(r, "b.txt", "O\n2\n3\n", "o");
             });
       },
       CONFLICT_PREFLIGHT_STATUS_CONFLICTS},
      {"rename against edit",
       [&](const fs::path& r) {
         base(r);
         branch(
             r,
             [&] {
               git(r, {"mv", "a.txt", "renamed.txt"});
               git(r, {"commit", "-qm", "mv"});
             },
             [&] { commit_file(r, "a.txt", "1\n2\n3\n4\n5\n6\n7\nO\n", "o"); });
       },
       CONFLICT_PREFLIGHT_STATUS_CLEAN_MERGE},
      {"folder rename against an added file",
       [&](const fs::path& r) {
         base(r);
         branch(
             r,
             [&] {
               git(r, {"mv", "dir", "moved"});
               git(r, {"commit", "-qm", "mv dir"});
             },
             [&] { commit_file(r, "dir/two.txt", "two\n", "add"); });
       },
       CONFLICT_PREFLIGHT_STATUS_CONFLICTS},
      {"unrelated histories",
       [&](const fs::path& r) {
         base(r);
         git(r, {"checkout", "-q", "--orphan", "other"});
         git(r, {"rm", "-rqf", "."});
         commit_file(r, "z.txt", "z\n", "root");
         git(r, {"checkout", "-q", "main"});
       },
       CONFLICT_PREFLIGHT_STATUS_UNRELATED_HISTORIES},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f(c.setup);
    std::string before = testing::repo_state(f.repo);
    const std::string objects = git(f.repo, {"count-objects", "-v"});
    auto req = f.with_id(GetConflictPreflightRequest());
    req.set_target_ref("other");
    GetConflictPreflightResponse resp;
    ASSERT_TRUE(f.svc.GetConflictPreflight(nullptr, &req, &resp).ok());
    // The trial merge's trees and blobs went nowhere the repository keeps (the oracle below
    // writes its own).
    EXPECT_EQ(git(f.repo, {"count-objects", "-v"}), objects);
    EXPECT_EQ(resp.status(), c.status);
    EXPECT_EQ(resp.current_ref(), "HEAD");
    EXPECT_EQ(resp.target_ref(), "other");
    EXPECT_EQ(resp.current_oid(), rev(f.repo, "HEAD"));
    EXPECT_EQ(resp.target_oid(), rev(f.repo, "other"));
    EXPECT_EQ(resp.merge_base_oid(),
              rev(f.repo, run({"git", "merge-base", "HEAD", "other"}, f.repo).out.substr(0, 40)));
    if (c.status == CONFLICT_PREFLIGHT_STATUS_CLEAN_MERGE || c.status == CONFLICT_PREFLIGHT_STATUS_CONFLICTS) {
      auto oracle = run({"git", "merge-tree", "--write-tree", "--name-only", "--no-messages", "HEAD", "other"}, f.repo);
      std::istringstream lines(oracle.out);
      std::vector<std::string> expected;
      std::string line;
      std::getline(lines, line);  // tree id
      while (std::getline(lines, line))
        if (!line.empty()) expected.push_back(line);
      EXPECT_EQ(oracle.status == 1, c.status == CONFLICT_PREFLIGHT_STATUS_CONFLICTS);
      EXPECT_EQ(std::vector<std::string>(resp.conflicting_paths().begin(), resp.conflicting_paths().end()), expected);
    } else {
      EXPECT_EQ(resp.conflicting_paths_size(), 0);
    }
    EXPECT_EQ(testing::repo_state(f.repo), before);
  }
}

TEST(ConflictPreflight, Refusals) {
  Fixture f(diverge);
  GetConflictPreflightResponse resp;
  auto req = f.with_id(GetConflictPreflightRequest());
  req.set_target_ref("  ");
  auto st = f.svc.GetConflictPreflight(nullptr, &req, &resp);
  EXPECT_EQ(st.error_code(), grpc::StatusCode::INVALID_ARGUMENT);
  EXPECT_EQ(st.error_message(), "target_ref");
  req.set_target_ref("nope");
  st = f.svc.GetConflictPreflight(nullptr, &req, &resp);
  EXPECT_EQ(st.error_code(), grpc::StatusCode::FAILED_PRECONDITION);
  EXPECT_EQ(st.error_message(), "Failed to resolve target ref nope");
  req.set_target_ref("HEAD^{tree}");
  st = f.svc.GetConflictPreflight(nullptr, &req, &resp);
  EXPECT_EQ(st.error_message(), "Target ref HEAD^{tree} does not point to a commit");
  req.set_current_ref("missing");
  req.set_target_ref("other");
  st = f.svc.GetConflictPreflight(nullptr, &req, &resp);
  EXPECT_EQ(st.error_message(), "Failed to resolve current ref missing");
}

}  // namespace
}  // namespace ostrel::git_core::conflicts
