// The promise of the history rewrites: each operation matches git on a twin repository, undo
// brings refs, HEAD, index and every work-tree byte back, redo takes them forward again; the
// operations that fail or change nothing leave no restore point and lose nothing.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "restore/clean_tree.h"
#include "restore/kept_walk.h"
#include "ostrel/common/atomic_file.h"
#include "base/libgit2.h"
#include "history/branch_index.h"
#include "history/page.h"
#include "repo/registry.h"
#include "service/repository_service.h"
#include "tests/support/fixture.h"

namespace ostrel::git_core::rewrite {
namespace {

using namespace gitclient::v1;
using testing::commit_file;
using testing::git;
using testing::init_repo;
using testing::TempDir;
using testing::write;
namespace fs = std::filesystem;

// Identity and dates fixed for the service's git and the twin's, so commit ids must match.
const auto kPromiseEnv = testing::GitEnvironment().test_identity().fixed_dates().no_editor().add();

// Equality is the defaulted member-by-member comparison, so two snapshots match only when refs,
// branch, HEAD id, index listing and file contents all agree. File modes are not held in `files`;
// for tracked entries they show up in `index`, since `git ls-files -s` prints the mode. Empty
// folders appear nowhere, so a test that cares about them has to look on disk.
struct Snapshot {
  std::string refs, head_ref, head, index;
  std::map<std::string, std::string> files;
  bool operator==(const Snapshot&) const = default;
};

// Lets gtest print a readable failure. Only the size of a file is shown, so two snapshots that
// differ in same-length content print the same text although they compare unequal; look at the
// files themselves in that case.
std::ostream& operator<<(std::ostream& os, const Snapshot& s) {
  os << "refs:\n" << s.refs << "head: " << s.head_ref << " " << s.head << "index:\n" << s.index << "files:";
  for (const auto& [p, b] : s.files) os << " " << p << "=" << b.size();
  return os;
}

Snapshot snapshot(const fs::path& repo) {
  Snapshot s;
  std::istringstream refs(git(repo, {"for-each-ref", "--format=%(refname) %(objectname)"}));
  // Refs under refs/ostrel/ are left out because a restore point adds them: the state after an
  // operation could otherwise never equal the twin's, nor the state after an undo the one before
  // the operation. Tests that care about them use ostrel_refs instead.
  for (std::string line; std::getline(refs, line);)
    if (!line.starts_with("refs/ostrel/")) s.refs += line + "\n";
  // On a detached HEAD `git symbolic-ref -q` prints nothing and exits non-zero, which leaves
  // head_ref empty. Some refusal cases take a snapshot in that state, so only the output is used
  // here and the exit status is not looked at.
  s.head_ref = testing::run({"git", "symbolic-ref", "-q", "HEAD"}, repo).out;
  s.head = git(repo, {"rev-parse", "HEAD"});
  s.index = git(repo, {"ls-files", "-s"});
  for (auto it = fs::recursive_directory_iterator(repo); it != fs::recursive_directory_iterator(); ++it) {
    // Git's own folder changes with nearly every command (logs, objects, lock files), so it is not
    // walked; what matters of it is already in the refs, HEAD and index fields. Skipping the entry
    // without disabling the recursion would still descend into it.
    if (it->path().filename() == ".git") {
      it.disable_recursion_pending();
      continue;
    }
    // is_regular_file follows links, so a link to a file is recorded under its own path with the
    // content of its target. That it is a link at all is seen from its mode in the index listing.
    if (it->is_regular_file()) s.files[fs::relative(it->path(), repo).string()] = read_file(it->path()).value();
  }
  return s;
}

// Returns names only, one per line, and an empty string when no restore point holds a ref. Equal
// results before and after a call therefore say that no such ref was added or removed.
std::string ostrel_refs(const fs::path& repo) {
  return git(repo, {"for-each-ref", "--format=%(refname)", "refs/ostrel/"});
}

std::string rev(const fs::path& repo, const std::string& what) {
  std::string out = git(repo, {"rev-parse", what});
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// What the first history page shows: each commit with the reference labels the service puts on
// it (served from the caches every operation, undo and redo refresh).
std::map<std::string, std::set<std::string>> history_labels(ServiceContext& ctx, const fs::path& repo,
                                                            const std::string& id) {
  auto opened = open_repository(repo);
  // gtest's ASSERT macros need a function returning void, so failures here are recorded with
  // EXPECT and the function then returns early by hand. The empty map it returns makes the
  // caller's comparison with git_labels fail as well.
  EXPECT_TRUE(opened.ok());
  std::map<std::string, std::set<std::string>> labels;
  if (!opened.ok()) return labels;
  EXPECT_EQ(history::BranchSequencer::ensure_current(ctx, opened->get(), id), 0);
  auto page = history::collect_history_entries(ctx, opened->get(), id, history::history_page_size(100), "", "");
  EXPECT_TRUE(page.ok());
  if (!page.ok()) return labels;
  for (const auto& e : *page) labels[e.commit_id()].insert(e.refs().begin(), e.refs().end());
  return labels;
}

// The same from git: `git log` of HEAD, each commit with the branch and tag names on it.
std::map<std::string, std::set<std::string>> git_labels(const fs::path& repo) {
  std::map<std::string, std::set<std::string>> labels;
  std::istringstream log(git(repo, {"log", "-n", "100", "--format=%H"}));
  // Indexing with no assignment creates an empty set, so commits without a label are still part of
  // the map. The comparison with history_labels thus also proves that both sides list the same
  // commits, not only the same labels.
  for (std::string id; std::getline(log, id);) labels[id];
  std::istringstream refs(git(repo, {"for-each-ref", "--format=%(refname) %(objectname) %(*objectname)", "refs/heads",
                                     "refs/tags", "refs/remotes"}));
  for (std::string line; std::getline(refs, line);) {
    std::istringstream fields(line);
    std::string name, object, peeled;
    // `%(*objectname)` is filled only for an annotated tag, where it names the tagged object. A
    // branch line such as `refs/heads/main <id>` has two fields, so the third read fails and
    // `peeled` stays empty; an annotated tag has three, and the label then goes on the commit, not
    // on the tag object.
    fields >> name >> object >> peeled;
    const std::string& commit = peeled.empty() ? object : peeled;
    // A ref whose commit is not in HEAD's log is dropped, as the history page of HEAD has no row
    // for it. After a merge in `diverged` is undone, for example, refs/heads/feature points
    // outside main's history and gives no label.
    if (auto it = labels.find(commit); it != labels.end()) it->second.insert(name);
  }
  return labels;
}

// Five linear commits on main after a base: c1..c5 each add a file.
void five_linear(const fs::path& r) {
  // Revision names used by the tests follow from this shape: main is c5, main~4 is c1 and main~5
  // is the root commit `base`, six commits in all. Each commit touches a file of its own, so the
  // commits can be reordered without conflicts.
  commit_file(r, "base.txt", "base\n", "base");
  for (int i = 1; i <= 5; ++i)
    commit_file(r, "f" + std::to_string(i) + ".txt", "content " + std::to_string(i) + "\n",
                "commit " + std::to_string(i));
}

// main and feature diverged from a base; they touch different files.
void diverged(const fs::path& r) {
  // Ends on main with HEAD~1 being the base. Feature's tip adds only g.txt and its parent only
  // f.txt, so merges, rebases and picks between the two branches apply cleanly and still need a
  // real merge commit.
  commit_file(r, "base.txt", "base\n", "base");
  git(r, {"checkout", "-q", "-b", "feature"});
  commit_file(r, "f.txt", "feature\n", "feature 1");
  commit_file(r, "g.txt", "feature\n", "feature 2");
  git(r, {"checkout", "-q", "main"});
  commit_file(r, "m.txt", "main\n", "main 1");
}

// main and feature change the same line.
void conflicting(const fs::path& r) {
  commit_file(r, "x.txt", "base\n", "base");
  git(r, {"checkout", "-q", "-b", "feature"});
  commit_file(r, "x.txt", "feature\n", "feature");
  git(r, {"checkout", "-q", "main"});
  commit_file(r, "x.txt", "main\n", "main");
}

// Every work-tree file put back in time and git's refresh recording it, so the index file alone
// proves the tree clean (restore/clean_tree.h) and the undo or redo starts no git status. Each
// call goes back to another whole second: git compares file times to the second only.
bool settle(const fs::path& r) {
  static int calls = 0;
  struct timespec times[2];
  clock_gettime(CLOCK_REALTIME, &times[0]);
  // The age runs from 1000 seconds on the first call down to 101 on the 900th, then starts over,
  // so the times always lie well in the past. That keeps them older than the index file the
  // refresh writes; git does not trust the recorded data of a file as new as its index and reads
  // the content again.
  times[0].tv_sec -= 1000 - (calls++ % 900);
  times[1] = times[0];
  for (auto it = fs::recursive_directory_iterator(r); it != fs::recursive_directory_iterator(); ++it) {
    if (it->path().filename() == ".git") {
      it.disable_recursion_pending();
      continue;
    }
    // AT_SYMLINK_NOFOLLOW stamps the link itself. Git records a link's own file data in the index,
    // so following it would change the target's times a second time and leave the link with its
    // old ones.
    EXPECT_EQ(utimensat(AT_FDCWD, it->path().c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
  }
  // With `-q` the refresh goes on when a file really differs from the index instead of failing.
  // Such changes, which a soft or mixed reset leaves on purpose, are then reported through the
  // return value and not as a failed git command.
  git(r, {"update-index", "-q", "--refresh"});
  // False means that the index file alone could not prove the tree clean; callers decide whether
  // that is acceptable. The temporary repository handle lives until the end of the full
  // expression, so the pointer stays valid during the call.
  return restore::index_proves_no_tracked_changes(open_repository(r)->get());
}

// A link, an executable bit and new folders on feature (or, with `folder_for_file`, a file that
// becomes a folder); main moved on too.
void kinds_of_entry(const fs::path& r, bool folder_for_file) {
  // Main's later commit only adds m.txt, so the two branches have diverged but do not conflict:
  // merging feature gives a true merge whose work-tree update has to create, retype or remove
  // entries.
  commit_file(r, "base.txt", "base\n", "base");
  commit_file(r, "run.sh", "#!/bin/sh\n", "script");
  commit_file(r, "x", "a file\n", "x");
  git(r, {"checkout", "-q", "-b", "feature"});
  if (folder_for_file) {
    git(r, {"rm", "-q", "x"});
    write(r / "x" / "inner.txt", "in a folder\n");
  } else {
    // The target is stored as the relative text `base.txt` and resolved from the link's own
    // folder, so the link has the same content, and thus the same blob id, in the repository and
    // in its twin.
    fs::create_symlink("base.txt", r / "ln");
    fs::permissions(r / "run.sh", fs::perms::owner_exec, fs::perm_options::add);
    write(r / "deep" / "er" / "new.txt", "new\n");
  }
  git(r, {"add", "-A"});
  git(r, {"commit", "-q", "-m", "kinds"});
  git(r, {"checkout", "-q", "main"});
  commit_file(r, "m.txt", "main\n", "main 1");
}

// Member order matters. `svc` keeps a reference to `ctx`, and `repo` and `twin` are computed from
// `dir`, so those must be declared first. Destruction runs the other way: the service goes before
// its context, and both go before the two temporary folders they work in.
struct Service {
  TempDir run;
  TempDir dir;
  ServiceContext ctx;
  service::RepositoryServiceImpl svc{ctx};
  fs::path repo = dir.path / "r";
  fs::path twin = dir.path / "twin";
  std::string id;

  explicit Service(const std::function<void(const fs::path&)>& build) {
    init_context(ctx, run.path);
    // Both repositories are made by the same `build`. Identity and dates are fixed, so the commit
    // ids come out equal and a snapshot of one can be compared with a snapshot of the other. Only
    // `repo` is registered with the service; `twin` is changed by plain git commands alone.
    for (const auto& r : {repo, twin}) {
      init_repo(r);
      build(r);
    }
    id = repo::register_repo(ctx, repo);
  }
  template <class Req>
  Req with_id(Req req) {
    req.mutable_repo_id()->set_value(id);
    return req;
  }
  RebaseCheckpointRequest checkpoint_request() { return with_id(RebaseCheckpointRequest{}); }
  // The call itself must succeed even when there is no restore point; that state is an OK reply
  // without a checkpoint and becomes nullopt here. Callers have to check for it before they
  // dereference.
  std::optional<RebaseCheckpoint> latest() {
    GetLatestRebaseCheckpointResponse resp;
    auto req = checkpoint_request();
    EXPECT_TRUE(svc.GetLatestRebaseCheckpoint(nullptr, &req, &resp).ok());
    if (!resp.has_checkpoint()) return std::nullopt;
    return resp.checkpoint();
  }
  // Pass `resp` to look at the reply; without it the reply goes to a local that is thrown away.
  // The returned status carries the refusal code and message the tests compare.
  grpc::Status undo(RebaseCheckpointResponse* resp = nullptr) {
    RebaseCheckpointResponse local;
    auto req = checkpoint_request();
    return svc.UndoLatestRebase(nullptr, &req, resp ? resp : &local);
  }
  grpc::Status redo() {
    RebaseCheckpointResponse local;
    auto req = checkpoint_request();
    return svc.RedoLatestRebase(nullptr, &req, &local);
  }
  // The saved record is `rebase/<id>.json` in the run folder. Refusal tests compare its bytes
  // before and after a call to show that a refused undo did not rewrite it, and the damage test
  // overwrites this same file.
  std::optional<std::string> record_bytes() { return read_file(run.path / "rebase" / (id + ".json")); }
};

using Op = std::function<grpc::Status(Service&, SyncResponse*)>;

// Like the other operation builders, this captures its arguments by value and takes the service
// only when called, so one Op can be stored in a table and run later against a freshly built
// repository.
Op merge(std::string source) {
  return [source](Service& s, SyncResponse* out) {
    auto req = s.with_id(GitMergeRequest{});
    req.set_source(source);
    return s.svc.GitMerge(nullptr, &req, out);
  };
}
Op rebase(std::string upstream) {
  return [upstream](Service& s, SyncResponse* out) {
    auto req = s.with_id(GitRebaseRequest{});
    req.set_upstream(upstream);
    return s.svc.GitRebase(nullptr, &req, out);
  };
}
// A single revision goes into the `commit` field and several go into the repeated `commits`, so
// both forms of the request are covered. Revisions are resolved when the Op runs, against the
// repository as it is then, and are sent as full ids.
Op cherry_pick(std::vector<std::string> revs) {
  return [revs](Service& s, SyncResponse* out) {
    auto req = s.with_id(GitCherryPickRequest{});
    if (revs.size() == 1) req.set_commit(rev(s.repo, revs[0]));
    else
      for (const auto& r : revs) req.add_commits(rev(s.repo, r));
    return s.svc.GitCherryPick(nullptr, &req, out);
  };
}
// The revision is sent as text and not resolved here. Mainline 0 stands for no parent chosen: it
// suits an ordinary commit, while a merge commit reverted with 0 is refused.
Op revert(std::string what, uint32_t mainline) {
  return [what, mainline](Service& s, SyncResponse* out) {
    auto req = s.with_id(GitRevertRequest{});
    req.set_commit(what);
    req.set_mainline(mainline);
    return s.svc.GitRevert(nullptr, &req, out);
  };
}
// The target goes to the service untouched, so blank text and option-like text such as `-p` reach
// its own input checks.
Op reset(std::string target, ResetMode mode) {
  return [target, mode](Service& s, SyncResponse* out) {
    auto req = s.with_id(GitResetRequest{});
    req.set_target(target);
    req.set_mode(mode);
    return s.svc.GitReset(nullptr, &req, out);
  };
}

// One operation in two forms: `op` goes through the service on one repository, while the git
// argument lists in `twin` do the same on the other. After both, the two snapshots must be equal,
// so a new row needs the exact git counterpart of its request.
struct Row {
  const char* name;
  std::function<void(const fs::path&)> build;
  Op op;
  std::vector<std::vector<std::string>> twin;  // git commands on the twin
  const char* reply;
  RebaseOperationKind kind;
};

void untracked_too(const fs::path& r) {
  diverged(r);
  write(r / "notes.txt", "untracked\n");
}

// feature is ahead of main.
void feature_ahead(const fs::path& r) {
  // Dropping `main 1` puts main back on the base commit, an ancestor of feature, so a merge of
  // feature can only fast-forward.
  diverged(r);
  git(r, {"reset", "-q", "--hard", "HEAD~1"});
}

void with_merge_commit(const fs::path& r) {
  // HEAD becomes a merge whose first parent is `main 1` and whose second is feature's tip. HEAD~1
  // is therefore `main 1`, and a revert with mainline 1 takes away what feature brought in: f.txt
  // and g.txt.
  diverged(r);
  git(r, {"merge", "-q", "--no-ff", "-m", "merge feature", "feature"});
}

void picks_source(const fs::path& r) {
  // other~2, other~1 and other are `pick 1` to `pick 3`. Main has a commit of its own, so even the
  // pick of `pick 1`, whose parent is the shared base, makes a new commit on top of `main 1`.
  commit_file(r, "base.txt", "base\n", "base");
  git(r, {"checkout", "-q", "-b", "other"});
  for (int i = 1; i <= 3; ++i) commit_file(r, "p" + std::to_string(i) + ".txt", "p\n", "pick " + std::to_string(i));
  git(r, {"checkout", "-q", "main"});
  commit_file(r, "m.txt", "main\n", "main 1");
}

// For each row the service's result is first compared with the twin's, then moved back and forth
// between s0, the state before the operation, and s1, the state after it. Because both are full
// snapshots, anything an undo or redo loses shows up in the next comparison.
TEST(RewritePromise, UndoAndRedoRestoreEveryByte) {
  const std::vector<Row> rows{
      {"merge fast-forward",
       feature_ahead,
       merge("feature"),
       {{"merge", "feature"}},
       "Merged",
       REBASE_OPERATION_KIND_MERGE},
      {"true merge", diverged, merge("feature"), {{"merge", "feature"}}, "Merged", REBASE_OPERATION_KIND_MERGE},
      {"merge of a link, an executable bit and new folders",
       [](const fs::path& r) { kinds_of_entry(r, false); },
       merge("feature"),
       {{"merge", "feature"}},
       "Merged",
       REBASE_OPERATION_KIND_MERGE},
      {"merge of a file turned folder",
       [](const fs::path& r) { kinds_of_entry(r, true); },
       merge("feature"),
       {{"merge", "feature"}},
       "Merged",
       REBASE_OPERATION_KIND_MERGE},
      {"rebase with an untracked file",
       untracked_too,
       rebase("feature"),
       {{"rebase", "feature"}},
       "Rebased",
       REBASE_OPERATION_KIND_REBASE},
      {"cherry-pick one",
       picks_source,
       cherry_pick({"other~1"}),
       {{"cherry-pick", "other~1"}},
       "Cherry-pick completed",
       REBASE_OPERATION_KIND_CHERRY_PICK},
      {"cherry-pick three",
       picks_source,
       cherry_pick({"other~2", "other~1", "other"}),
       {{"cherry-pick", "other~2", "other~1", "other"}},
       "Cherry-pick completed",
       REBASE_OPERATION_KIND_CHERRY_PICK},
      {"revert a merge, mainline 1",
       with_merge_commit,
       revert("HEAD", 1),
       {{"revert", "--no-edit", "-m", "1", "HEAD"}},
       "Revert completed",
       REBASE_OPERATION_KIND_REVERT},
      {"reset soft",
       five_linear,
       reset("HEAD~2", RESET_MODE_SOFT),
       {{"reset", "-q", "--soft", "HEAD~2"}},
       "Soft reset completed",
       REBASE_OPERATION_KIND_RESET},
      {"reset mixed",
       five_linear,
       reset("HEAD~2", RESET_MODE_MIXED),
       {{"reset", "-q", "--mixed", "HEAD~2"}},
       "Reset completed",
       REBASE_OPERATION_KIND_RESET},
      {"reset hard",
       five_linear,
       reset("HEAD~2", RESET_MODE_HARD),
       {{"reset", "-q", "--hard", "HEAD~2"}},
       "Hard reset completed",
       REBASE_OPERATION_KIND_RESET},
      // git's hard reset leaves untracked files alone; they must not cost the restore point.
      {"reset hard with an untracked file",
       [](const fs::path& r) {
         // Neither loose.txt nor the scratch folder is tracked by HEAD~2, so the hard reset has
         // nothing to write over them. They must survive the reset, the undo and the redo with
         // their content, which the snapshots check.
         five_linear(r);
         write(r / "loose.txt", "untracked\n");
         fs::create_directories(r / "scratch");
         write(r / "scratch" / "notes.txt", "untracked too\n");
       },
       reset("HEAD~2", RESET_MODE_HARD),
       {{"reset", "-q", "--hard", "HEAD~2"}},
       "Hard reset completed",
       REBASE_OPERATION_KIND_RESET},
      {"reset hard after a mixed reset left a file untracked",
       [](const fs::path& r) {
         five_linear(r);
         // The mixed reset to c4 leaves f5.txt on disk but untracked. The row's hard reset then
         // goes from c4 to c3, which removes f4.txt and must leave f5.txt alone, since c3 does not
         // track that path.
         git(r, {"reset", "-q", "--mixed", "HEAD~1"});
       },
       reset("HEAD~1", RESET_MODE_HARD),
       {{"reset", "-q", "--hard", "HEAD~1"}},
       "Hard reset completed",
       REBASE_OPERATION_KIND_RESET},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Service s(row.build);
    Snapshot s0 = snapshot(s.repo);
    SyncResponse reply;
    auto st = row.op(s, &reply);
    ASSERT_TRUE(st.ok()) << st.error_message();
    EXPECT_EQ(reply.message(), row.reply);
    for (const auto& cmd : row.twin) git(s.twin, cmd);
    Snapshot s1 = snapshot(s.repo);
    EXPECT_EQ(s1, snapshot(s.twin));
    // Guards against an empty proof: if the operation had changed nothing, s0 and s1 would be
    // equal and the undo and redo comparisons below would hold without anything having been
    // restored.
    EXPECT_NE(s1, s0);
    EXPECT_EQ(history_labels(s.ctx, s.repo, s.id), git_labels(s.repo));

    auto cp = s.latest();
    ASSERT_TRUE(cp.has_value());
    EXPECT_EQ(cp->operation(), row.kind);
    EXPECT_TRUE(cp->can_undo());
    EXPECT_FALSE(cp->can_redo());
    EXPECT_EQ(cp->after_commit(), rev(s.repo, "HEAD"));
    // Later rounds start from a tree the index file alone proves clean (a reset may leave
    // changes), so no git status vouches for it.
    const bool clean = row.kind != REBASE_OPERATION_KIND_RESET;
    // Three undos and two redos: the last round breaks off before its redo. Round 0 runs on the
    // file times the operation itself left, and the later rounds on times put back by settle, so
    // both ways of judging the tree are used.
    for (int round = 0; round < 3; ++round) {
      // settle may return false only for the reset rows. After a soft reset, for example, f4.txt
      // and f5.txt are still staged, so the tree does differ from HEAD; for a merge, rebase, pick
      // or revert the same answer is a test failure.
      if (round > 0 && !settle(s.repo)) { EXPECT_FALSE(clean); }
      RebaseCheckpointResponse undone;
      st = s.undo(&undone);
      ASSERT_TRUE(st.ok()) << st.error_message();
      EXPECT_EQ(undone.message(), "History checkpoint undone");
      EXPECT_EQ(snapshot(s.repo), s0);
      // Snapshots hold files only, so a leftover empty folder would pass the comparison above.
      // `deep` comes with the row that merges a link, an executable bit and new folders; in the
      // other rows it never exists and the check holds trivially.
      EXPECT_FALSE(fs::exists(s.repo / "deep")) << "a folder the move emptied stays";
      EXPECT_EQ(history_labels(s.ctx, s.repo, s.id), git_labels(s.repo));
      cp = s.latest();
      // The three flags describe one position: undone, with a redo open and no second undo. The
      // check after the redo expects the exact reverse.
      EXPECT_TRUE(cp->undone() && !cp->can_undo() && cp->can_redo());
      if (round == 2) break;
      if (round > 0 && !settle(s.repo)) { EXPECT_FALSE(clean); }
      st = s.redo();
      ASSERT_TRUE(st.ok()) << st.error_message();
      EXPECT_EQ(snapshot(s.repo), s1);
      EXPECT_EQ(history_labels(s.ctx, s.repo, s.id), git_labels(s.repo));
      cp = s.latest();
      EXPECT_TRUE(!cp->undone() && cp->can_undo() && !cp->can_redo());
    }
  }
}

TEST(RewritePromise, RefusalsLeaveNothingBehindAndLoseNothing) {
  struct Conflict {
    const char* name;
    Op op;
    grpc::StatusCode code;
    std::vector<std::string> abort;
  };
  const std::vector<Conflict> conflicts{
      {"merge", merge("feature"), grpc::StatusCode::FAILED_PRECONDITION, {"merge", "--abort"}},
      {"rebase", rebase("feature"), grpc::StatusCode::INTERNAL, {"rebase", "--abort"}},
      {"revert", revert("HEAD~1", 0), grpc::StatusCode::INTERNAL, {"revert", "--abort"}},
  };
  for (const auto& c : conflicts) {
    SCOPED_TRACE(c.name);
    Service s([&](const fs::path& r) {
      conflicting(r);
      // Reverting HEAD~1 means turning `main` back into `base`, but this extra commit has already
      // changed the same line to `main again`, so the revert conflicts. Without it the commit to
      // revert would be the tip and the revert would apply cleanly.
      if (std::string(c.name) == "revert") commit_file(r, "x.txt", "main again\n", "main again");
    });
    Snapshot s0 = snapshot(s.repo);
    SyncResponse reply;
    auto st = c.op(s, &reply);
    EXPECT_EQ(st.error_code(), c.code) << st.error_message();
    if (std::string(c.name) == "merge") {
      EXPECT_EQ(st.error_message(), "Merge has conflicts and requires resolution.");
    }
    // Checked while git's conflict is still in progress: the failed operation has already given up
    // its restore point and does not wait for the user to abort.
    EXPECT_EQ(ostrel_refs(s.repo), "");
    EXPECT_FALSE(s.latest().has_value());
    // The conflict itself is left in the repository for the user. Git's own abort must still work
    // from there and lead back to the starting snapshot, which shows that the state git needs for
    // it was kept.
    git(s.repo, c.abort);
    EXPECT_EQ(snapshot(s.repo), s0);
  }
}

TEST(RewritePromise, NoOpsAndDiscardingResetsKeepThePreviousRestorePoint) {
  Service s(diverged);
  SyncResponse reply;
  // Gives the later steps a restore point to keep: feature's tip, the commit that adds g.txt, is
  // picked onto main. From here main~1 is `main 1`, already part of HEAD, so merging it in the
  // table below changes nothing.
  ASSERT_TRUE(cherry_pick({"feature"})(s, &reply).ok());
  auto picked = s.latest();
  ASSERT_TRUE(picked.has_value());
  const std::string picked_refs = ostrel_refs(s.repo);
  // An operation that changes nothing takes no restore point and leaves the previous one.
  struct NoOp {
    const char* name;
    Op op;
    const char* reply;
  };
  for (const auto& row :
       std::vector<NoOp>{{"merge of a contained commit", merge("main~1"), "Merged"},
                         {"mixed reset to HEAD, nothing staged", reset("HEAD", RESET_MODE_MIXED), "Reset completed"}}) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(row.op(s, &reply).ok());
    EXPECT_EQ(reply.message(), row.reply);
    EXPECT_EQ(ostrel_refs(s.repo), picked_refs);
    auto cp = s.latest();
    ASSERT_TRUE(cp.has_value());
    EXPECT_EQ(cp->after_commit(), picked->after_commit());
    EXPECT_TRUE(cp->can_undo());
  }
  // So does one that git refused after the new restore point was begun.
  write(s.repo / ".git" / "index.lock", "");
  // Git creates index.lock exclusively before it writes the index, so an existing file makes the
  // mixed reset fail. The lock is removed right after the call, and the earlier pick must still be
  // the restore point that can be undone.
  EXPECT_FALSE(reset("HEAD~1", RESET_MODE_MIXED)(s, &reply).ok());
  fs::remove(s.repo / ".git" / "index.lock");
  EXPECT_EQ(ostrel_refs(s.repo), picked_refs);
  ASSERT_TRUE(s.latest().has_value());
  EXPECT_TRUE(s.latest()->can_undo());

  // A hard reset that discards what no commit holds takes none, and the previous one stays: a
  // tracked edit, or an untracked file that the target tracks (git overwrites it).
  for (const char* what : {"tracked edit", "untracked file the target tracks"}) {
    SCOPED_TRACE(what);
    // A new repository for each case, because the first hard reset succeeds and moves HEAD; the
    // second case needs the picked commit to be the tip again.
    Service d(diverged);
    ASSERT_TRUE(cherry_pick({"feature"})(d, &reply).ok());
    const std::string refs = ostrel_refs(d.repo);
    if (std::string(what) == "tracked edit") {
      write(d.repo / "m.txt", "edited\n");
      ASSERT_TRUE(reset("HEAD~1", RESET_MODE_HARD)(d, &reply).ok());
    } else {
      // `rm --cached` takes g.txt out of the index but leaves it on disk, and the commit makes
      // that state HEAD. HEAD~1 is the picked commit, which tracks g.txt, so the hard reset writes
      // over a file that was untracked at that moment.
      git(d.repo, {"rm", "-q", "--cached", "g.txt"});
      git(d.repo, {"commit", "-q", "-m", "untrack g"});
      ASSERT_TRUE(reset("HEAD~1", RESET_MODE_HARD)(d, &reply).ok());
    }
    EXPECT_EQ(ostrel_refs(d.repo), refs);
    auto cp = d.latest();
    ASSERT_TRUE(cp.has_value());
    // The operation kind shows that the restore point is still the pick's. Comparing ref names
    // alone could not tell a kept point from a new one stored under the same names.
    EXPECT_EQ(cp->operation(), REBASE_OPERATION_KIND_CHERRY_PICK);
  }
}

// What git itself says of the index and the work tree: every index entry (mode, blob, stage) and
// the status with its staged/unstaged/untracked split.
std::string index_and_status(const fs::path& repo) {
  return git(repo, {"ls-files", "-s"}) + "--\n" + git(repo, {"status", "--porcelain=v2", "--untracked-files=all"});
}

// Staged edits and a staged new file exist only in the index: a mixed reset replaces it, and its
// undo must bring it back whole.
void staged_over_five(const fs::path& r) {
  // Gives f1.txt three versions at once: `content 1` in HEAD, `staged edit` in the index and the
  // later edit on disk. The middle one can be recovered neither from a commit nor from the work
  // tree, so an undo that rebuilt the index from either would lose it.
  five_linear(r);
  write(r / "f1.txt", "staged edit\n");
  write(r / "new.txt", "staged new file\n");
  git(r, {"add", "f1.txt", "new.txt"});
  write(r / "f1.txt", "staged edit, then edited again\n");
  write(r / "f2.txt", "unstaged edit\n");
  write(r / "loose.txt", "untracked\n");
}

TEST(RewritePromise, UndoOfAMixedResetOverStagedChangesRestoresTheIndex) {
  Service s(staged_over_five);
  const std::string state0 = index_and_status(s.repo);
  const Snapshot s0 = snapshot(s.repo);
  SyncResponse reply;
  ASSERT_TRUE(reset("HEAD~1", RESET_MODE_MIXED)(s, &reply).ok());
  git(s.twin, {"reset", "-q", "--mixed", "HEAD~1"});
  // State text and snapshot are both compared below: the snapshot holds the file bytes, while the
  // status holds the split between staged, unstaged and untracked. The reset itself changes that
  // split without touching a file, for instance by making new.txt and f5.txt untracked.
  const std::string state1 = index_and_status(s.repo);
  EXPECT_EQ(state1, index_and_status(s.twin));
  ASSERT_TRUE(s.latest()->can_undo());
  // The second round undoes a state made by a redo and not by the reset itself, so the staged
  // entries have to be still available after one full trip back and forth.
  for (int round = 0; round < 2; ++round) {
    auto st = s.undo();
    ASSERT_TRUE(st.ok()) << st.error_message();
    EXPECT_EQ(index_and_status(s.repo), state0);
    EXPECT_EQ(snapshot(s.repo), s0);
    ASSERT_TRUE(s.latest()->can_redo());
    st = s.redo();
    ASSERT_TRUE(st.ok()) << st.error_message();
    EXPECT_EQ(index_and_status(s.repo), state1);
  }
}

TEST(RewritePromise, UndoOfAMixedResetRefusesBeforeChangingAnything) {
  struct Case {
    const char* name;
    std::function<void(Service&)> setup;
    std::function<void(Service&)> teardown;
    const char* message;
  };
  const fs::path lock = ".git/index.lock";
  // The loose object of a file as the twin (built the same way) has it.
  auto loose_object = [](Service& x, const std::string& file) {
    // The id is read from the twin because the reset has already dropped new.txt from the
    // repository's own index. Equal content gives an equal blob id, and a loose object is stored
    // under the first two digits as folder and the rest as file name.
    std::string blob = rev(x.twin, ":" + file);
    return x.repo / ".git/objects" / blob.substr(0, 2) / blob.substr(2);
  };
  const std::vector<Case> cases{
      {"the kept index is gone",
       [](Service& x) { fs::rename(x.run.path / "rebase" / (x.id + ".index"), x.run.path / "away"); },
       [](Service& x) { fs::rename(x.run.path / "away", x.run.path / "rebase" / (x.id + ".index")); },
       "This reset checkpoint no longer holds the staged changes it replaced and cannot be undone safely."},
      // One byte of an entry's file data: the entries still parse, git would refuse the index.
      {"the kept index is damaged",
       [](Service& x) {
         fs::path kept = x.run.path / "rebase" / (x.id + ".index");
         fs::copy_file(kept, x.run.path / "whole");
         std::string bytes = slurp(kept);
         // A git index starts with a 12-byte header, and 8 bytes into the first entry lies its
         // modification time. Flipping one bit there leaves the entry's length, path and blob id
         // intact, but the checksum at the end of the file no longer fits the content.
         bytes[12 + 8] ^= 1;
         write(kept, bytes);
       },
       [](Service& x) {
         fs::path kept = x.run.path / "rebase" / (x.id + ".index");
         fs::copy_file(x.run.path / "whole", kept, fs::copy_options::overwrite_existing);
         fs::remove(x.run.path / "whole");
       },
       "This reset checkpoint no longer holds the staged changes it replaced and cannot be undone safely."},
      {"a staged blob is gone", [&](Service& x) { fs::rename(loose_object(x, "new.txt"), x.run.path / "blob"); },
       [&](Service& x) { fs::rename(x.run.path / "blob", loose_object(x, "new.txt")); },
       "This reset checkpoint no longer holds the staged changes it replaced and cannot be undone safely."},
      {"another git holds the index lock", [&](Service& x) { write(x.repo / lock, ""); },
       [&](Service& x) { fs::remove(x.repo / lock); }, nullptr},
      // The kept index is checked beside the tree's check; the tree's refusal still answers.
      {"the tree moved on and the kept index is gone",
       [](Service& x) {
         fs::rename(x.run.path / "rebase" / (x.id + ".index"), x.run.path / "away");
         // Two reasons to refuse hold at once here. The expected message is the one about the work
         // tree, which fixes which of the two checks answers when both fail.
         write(x.repo / "f3.txt", "edited after the reset\n");
       },
       [](Service& x) {
         fs::rename(x.run.path / "away", x.run.path / "rebase" / (x.id + ".index"));
         git(x.repo, {"checkout", "-q", "--", "f3.txt"});
       },
       "The current index/worktree no longer matches the saved reset result. Undo is no longer safe."},
  };
  // One repository serves all the cases, so each teardown has to undo its setup exactly; a
  // leftover would make the next case refuse for the wrong reason or the final undo fail.
  Service s(staged_over_five);
  const std::string state0 = index_and_status(s.repo);
  SyncResponse reply;
  ASSERT_TRUE(reset("HEAD~1", RESET_MODE_MIXED)(s, &reply).ok());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.setup(s);
    // Taken after the setup, because the setup may itself change the tree. What is proved is that
    // the refused undo added no change of its own, not that the repository equals its first state.
    const std::string state1 = index_and_status(s.repo);
    const Snapshot s1 = snapshot(s.repo);
    auto record = s.record_bytes();
    auto st = s.undo();
    EXPECT_EQ(st.error_code(), grpc::StatusCode::FAILED_PRECONDITION);
    if (c.message) {
      EXPECT_EQ(st.error_message(), c.message);
    } else {
      // A case without a fixed message is the locked index; only the mention of the lock file is
      // required, as the text around it is not pinned down.
      EXPECT_NE(st.error_message().find("index.lock"), std::string::npos) << st.error_message();
    }
    EXPECT_EQ(index_and_status(s.repo), state1);
    EXPECT_EQ(snapshot(s.repo), s1);
    EXPECT_EQ(s.record_bytes(), record);
    c.teardown(s);
  }
  // With every setup taken back, the same restore point must still work. The refusals therefore
  // neither used it up nor left the kept index half applied.
  ASSERT_TRUE(s.undo().ok());
  EXPECT_EQ(index_and_status(s.repo), state0);
}

// With files old enough for the reset's walk to be kept, the undo and redo start from that walk:
// they must still refuse over any change the status shows, and otherwise restore what git does.
TEST(RewritePromise, UndoFromTheKeptWalkOfAMixedReset) {
  struct Case {
    const char* name;
    std::function<void(Service&)> change;
  };
  // `changed 3` and `content 3` have the same length, so the first change cannot be found by file
  // size. The second adds a path the walk never saw, and the third changes only the index, since
  // f2.txt already held its edit on disk.
  const std::vector<Case> refusals{
      {"a tracked file edited to the same length", [](Service& x) { write(x.repo / "f3.txt", "changed 3\n"); }},
      {"an untracked file added", [](Service& x) { write(x.repo / "late.txt", "late\n"); }},
      {"a file staged",
       [](Service& x) {
         git(x.repo, {"add", "f2.txt"});
       }},
  };
  auto reset_aged = [](Service& s) {
    // Waits before the reset and not after it: the files `build` has just written must already
    // have some age when the reset looks at them, or their walk may not be kept and the check at
    // the end of this lambda fails.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    SyncResponse reply;
    ASSERT_TRUE(reset("HEAD~1", RESET_MODE_MIXED)(s, &reply).ok());
    // The record of the walk is looked up only once background work has come to rest; looking
    // earlier could miss it, or read the map while it is being written.
    s.ctx.background.wait_idle();
    // Without the record this test proves nothing about it.
    ASSERT_TRUE(s.ctx.restore && s.ctx.restore->walks.count(s.id));
  };
  for (const auto& c : refusals) {
    SCOPED_TRACE(c.name);
    Service s(staged_over_five);
    reset_aged(s);
    // The change comes after the walk was kept, so the record describes a tree that no longer
    // exists. An undo that relied on it without comparing it with the current files would go
    // ahead.
    c.change(s);
    const std::string state1 = index_and_status(s.repo);
    const Snapshot s1 = snapshot(s.repo);
    auto record = s.record_bytes();
    auto st = s.undo();
    EXPECT_EQ(st.error_code(), grpc::StatusCode::FAILED_PRECONDITION);
    EXPECT_EQ(st.error_message(),
              "The current index/worktree no longer matches the saved reset result. Undo is no longer safe.");
    EXPECT_EQ(index_and_status(s.repo), state1);
    EXPECT_EQ(snapshot(s.repo), s1);
    EXPECT_EQ(s.record_bytes(), record);
  }
  Service s(staged_over_five);
  const std::string state0 = index_and_status(s.repo);
  const Snapshot s0 = snapshot(s.repo);
  reset_aged(s);
  git(s.twin, {"reset", "-q", "--mixed", "HEAD~1"});
  const std::string state1 = index_and_status(s.repo);
  EXPECT_EQ(state1, index_and_status(s.twin));
  for (int round = 0; round < 2; ++round) {
    auto st = s.undo();
    ASSERT_TRUE(st.ok()) << st.error_message();
    EXPECT_EQ(index_and_status(s.repo), state0);
    EXPECT_EQ(snapshot(s.repo), s0);
    ASSERT_TRUE(s.latest()->can_redo());
    // Waiting here and after the redo lets background work started by one move finish before the
    // next begins, so each move can start from the latest kept walk and not race with it.
    s.ctx.background.wait_idle();
    st = s.redo();
    ASSERT_TRUE(st.ok()) << st.error_message();
    EXPECT_EQ(index_and_status(s.repo), state1);
    s.ctx.background.wait_idle();
  }
  // Edited after the redo's walk was kept: the undo sees it.
  write(s.repo / "f3.txt", "changed 3\n");
  EXPECT_EQ(s.undo().error_code(), grpc::StatusCode::FAILED_PRECONDITION);
}

// Files rewritten with the same bytes after the merge have stale file data in the index; the
// undo, which deletes them again, must not call them changed.
TEST(RewritePromise, UndoOverRewrittenSameBytes) {
  Service s(diverged);
  Snapshot before = snapshot(s.repo);
  SyncResponse reply;
  ASSERT_TRUE(merge("feature")(s, &reply).ok());
  for (const char* name : {"f.txt", "g.txt"}) {
    write(s.repo / name, "feature\n");
    // Moving the time an hour ahead makes sure that the recorded file data no longer fits, even if
    // the rewrite fell within the same clock tick. Only a comparison of the content can then show
    // that the file is unchanged.
    fs::last_write_time(s.repo / name, fs::last_write_time(s.repo / name) + std::chrono::hours(1));
  }
  auto st = s.undo();
  ASSERT_TRUE(st.ok()) << st.error_message();
  EXPECT_EQ(snapshot(s.repo), before);
  EXPECT_EQ(git(s.repo, {"status", "--porcelain=v2", "--untracked-files=all"}), "");
}

TEST(RewritePromise, UndoRefusalsChangeNothing) {
  Service s(diverged);
  SyncResponse reply;
  ASSERT_TRUE(merge("feature")(s, &reply).ok());
  struct Case {
    const char* name;
    std::function<void(Service&)> setup;
    std::function<void(Service&)> teardown;
    grpc::StatusCode code;
    const char* message;
  };
  const std::vector<Case> cases{
      {"modified tracked file", [](Service& x) { write(x.repo / "m.txt", "edited\n"); },
       [](Service& x) {
         git(x.repo, {"checkout", "--", "m.txt"});
       },
       grpc::StatusCode::FAILED_PRECONDITION,
       "Commit, stash, or discard tracked changes before undoing or redoing a history checkpoint."},
      {"staged change",
       [](Service& x) {
         write(x.repo / "m.txt", "edited\n");
         git(x.repo, {"add", "m.txt"});
       },
       [](Service& x) {
         // `checkout HEAD --` resets both the index entry and the file. The plain `checkout --`
         // used for the unstaged case copies from the index and would bring the staged edit back.
         git(x.repo, {"checkout", "HEAD", "--", "m.txt"});
       },
       grpc::StatusCode::FAILED_PRECONDITION,
       "Commit, stash, or discard tracked changes before undoing or redoing a history checkpoint."},
      // The working copy matches HEAD again, the index does not.
      {"staged change, working copy as committed",
       [](Service& x) {
         // The committed text is saved first and written back after the staging. The index then
         // holds `edited` while the file equals HEAD, so a check that compares only the work tree
         // with HEAD would see no change.
         std::string committed = git(x.repo, {"show", "HEAD:m.txt"});
         write(x.repo / "m.txt", "edited\n");
         git(x.repo, {"add", "m.txt"});
         write(x.repo / "m.txt", committed);
       },
       [](Service& x) {
         git(x.repo, {"checkout", "HEAD", "--", "m.txt"});
       },
       grpc::StatusCode::FAILED_PRECONDITION,
       "Commit, stash, or discard tracked changes before undoing or redoing a history checkpoint."},
      {"deleted tracked file", [](Service& x) { std::filesystem::remove(x.repo / "m.txt"); },
       [](Service& x) {
         git(x.repo, {"checkout", "--", "m.txt"});
       },
       grpc::StatusCode::FAILED_PRECONDITION,
       "Commit, stash, or discard tracked changes before undoing or redoing a history checkpoint."},
      {"other branch",
       [](Service& x) {
         git(x.repo, {"checkout", "-q", "feature"});
       },
       [](Service& x) {
         git(x.repo, {"checkout", "-q", "main"});
       },
       grpc::StatusCode::FAILED_PRECONDITION,
       "Checkout the saved checkpoint branch before undoing this history checkpoint."},
      {"detached HEAD",
       [](Service& x) {
         // HEAD stays on the very commit the merge made, so only the missing branch can be the
         // reason for the refusal, not a moved tip.
         git(x.repo, {"checkout", "-q", "--detach"});
       },
       [](Service& x) {
         git(x.repo, {"checkout", "-q", "main"});
       },
       grpc::StatusCode::FAILED_PRECONDITION, "This action requires an active local branch."},
      {"new commit", [](Service& x) { commit_file(x.repo, "n.txt", "n\n", "new"); },
       [](Service& x) {
         git(x.repo, {"reset", "-q", "--hard", "HEAD~1"});
       },
       grpc::StatusCode::FAILED_PRECONDITION,
       "The current branch no longer matches the saved checkpoint result. Undo is no longer safe."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.setup(s);
    Snapshot s0 = snapshot(s.repo);
    auto record = s.record_bytes();
    auto st = s.undo();
    EXPECT_EQ(st.error_code(), c.code);
    EXPECT_EQ(st.error_message(), c.message);
    EXPECT_EQ(snapshot(s.repo), s0);
    EXPECT_EQ(s.record_bytes(), record);
    c.teardown(s);
  }
  // Proves that all teardowns led back to the merge result, then walks the remaining states: a
  // second undo and a second redo are each refused with a message naming the position the
  // checkpoint is already in.
  ASSERT_TRUE(s.undo().ok());
  auto st = s.undo();
  EXPECT_EQ(st.error_message(), "The latest merge checkpoint is already undone.");
  ASSERT_TRUE(s.redo().ok());
  EXPECT_EQ(s.redo().error_message(), "The latest merge checkpoint is already applied.");
}

TEST(RewritePromise, DamagedRecordMeansNoRestorePoint) {
  Service s(diverged);
  SyncResponse reply;
  ASSERT_TRUE(merge("feature")(s, &reply).ok());
  std::string good = s.record_bytes().value();
  // Three kinds of damage to a good record: cut off in the middle, an extra `undone` key put in
  // front of the original content, and a second JSON value after the end. Each is built from
  // `good`, so the damages do not add up from one pass to the next.
  const std::vector<std::string> damaged{good.substr(0, good.size() / 2), "{\"undone\":true," + good.substr(1),
                                         good + "{}"};
  for (const auto& text : damaged) {
    write(s.run.path / "rebase" / (s.id + ".json"), text);
    // latest() also requires the query itself to succeed, so a damaged record must read as having
    // no restore point and not as an error; the undo then answers NOT_FOUND.
    EXPECT_FALSE(s.latest().has_value());
    auto st = s.undo();
    EXPECT_EQ(st.error_code(), grpc::StatusCode::NOT_FOUND);
    EXPECT_EQ(st.error_message(), "No history checkpoint is available.");
  }
}

TEST(RewritePromise, BadInputIsRefusedBeforeAnythingIsWritten) {
  Service s(with_merge_commit);
  SyncResponse reply;
  // Sets up a restore point, so the loop below can notice a lost one as well as an added one. It
  // is applied and not undone, which is why the redo on the next line must be refused.
  ASSERT_TRUE(reset("HEAD~1", RESET_MODE_SOFT)(s, &reply).ok());
  ASSERT_TRUE(s.redo().error_code() == grpc::StatusCode::FAILED_PRECONDITION);
  // Git's reset stored the previous tip in ORIG_HEAD, so this soft reset puts HEAD back on the
  // merge commit. The cases below need it there: they expect HEAD to have two parents.
  git(s.repo, {"reset", "-q", "--soft", "ORIG_HEAD"});
  std::string refs_before = ostrel_refs(s.repo);
  Snapshot s0 = snapshot(s.repo);
  // Unlike cherry_pick above, this sends the texts as given and always uses the repeated field, so
  // blank entries and a mainline for a batch reach the service's own checks.
  auto pick_batch = [](std::vector<std::string> commits, uint32_t mainline) -> Op {
    return [commits, mainline](Service& x, SyncResponse* out) {
      auto req = x.with_id(GitCherryPickRequest{});
      for (const auto& c : commits) req.add_commits(c);
      req.set_mainline(mainline);
      return x.svc.GitCherryPick(nullptr, &req, out);
    };
  };
  std::string merge_id = rev(s.repo, "HEAD");
  struct Case {
    const char* name;
    Op op;
    grpc::StatusCode code;
    std::string message;
  };
  const std::vector<Case> cases{
      {"blank upstream", rebase("  "), grpc::StatusCode::INVALID_ARGUMENT, "upstream is required"},
      {"blank commit", pick_batch({" ", ""}, 0), grpc::StatusCode::INVALID_ARGUMENT, "commit is required"},
      {"blank target", reset(" \n", RESET_MODE_HARD), grpc::StatusCode::INVALID_ARGUMENT, "target is required"},
      {"batch with mainline", pick_batch({"HEAD", "HEAD~1"}, 1), grpc::StatusCode::INVALID_ARGUMENT,
       "Batch cherry-pick does not take a mainline parent; cherry-pick merge commits one at a time."},
      {"merge in a batch", pick_batch({"HEAD~1", "HEAD"}, 0), grpc::StatusCode::FAILED_PRECONDITION,
       merge_id + " is a merge commit; batch cherry-pick does not support merges. Cherry-pick it on its own with a "
                  "mainline parent."},
      {"merge without mainline", revert("HEAD", 0), grpc::StatusCode::FAILED_PRECONDITION,
       merge_id + " is a merge commit with 2 parents; pick the mainline parent to revert against."},
      {"mainline too high", revert("HEAD", 3), grpc::StatusCode::INVALID_ARGUMENT,
       "Mainline parent 3 does not exist; " + merge_id + " has 2 parents."},
      {"option-like source", merge("--abort"), grpc::StatusCode::INVALID_ARGUMENT, ""},
      {"option-like target", reset("-p", RESET_MODE_MIXED), grpc::StatusCode::INVALID_ARGUMENT, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto st = c.op(s, &reply);
    EXPECT_EQ(st.error_code(), c.code) << st.error_message();
    // The option-like cases carry an empty message, meaning that only the status code is fixed for
    // them.
    if (!c.message.empty()) { EXPECT_EQ(st.error_message(), c.message); }
    EXPECT_EQ(snapshot(s.repo), s0);
    EXPECT_EQ(ostrel_refs(s.repo), refs_before);
  }
  // A detached HEAD: refused before any restore point is touched.
  git(s.repo, {"checkout", "-q", "--detach"});
  auto st = merge("feature")(s, &reply);
  EXPECT_EQ(st.error_message(), "This action requires an active local branch.");
  EXPECT_EQ(ostrel_refs(s.repo), refs_before);
}

using Action = InteractiveRebaseAction;

Op interactive(std::string start, std::vector<std::tuple<std::string, Action, std::string>> steps) {
  return [start, steps](Service& x, SyncResponse* out) {
    auto req = x.with_id(StartInteractiveRebaseRequest{});
    req.set_start_commit(start);
    for (const auto& [what, action, message] : steps) {
      auto* step = req.add_steps();
      // A text of 40 characters is taken as a full id and sent as it is; anything else is resolved
      // in the service's repository when the Op runs. Plans can therefore mix names like `main~2`
      // with ids worked out earlier.
      step->set_commit_id(what.size() == 40 ? what : rev(x.repo, what));
      step->set_action(action);
      step->set_new_message(message);
    }
    return x.svc.StartInteractiveRebase(nullptr, &req, out);
  };
}

// Lists tree, author name and full message of each commit on main, with NUL bytes between the
// fields. Commit ids are left out, so two histories compare equal when they hold the same content
// in the same order.
std::string log_of(const fs::path& repo) { return git(repo, {"log", "--format=%T%x00%an%x00%B", "main"}); }

TEST(RewritePromise, InteractiveRebaseMatchesGitAndUndoes) {
  Service s(five_linear);
  Snapshot s0 = snapshot(s.repo);
  // reword c1, reorder c3 before c2 and squash c2 into it, fix c4 up into them, drop c5.
  std::string todo = "pick " + rev(s.twin, "main~4") + "\nexec git commit --amend -q -m 'first, reworded'\n" + "pick " +
                     rev(s.twin, "main~2") + "\nsquash " + rev(s.twin, "main~3") + "\nfixup " + rev(s.twin, "main~1") +
                     "\ndrop " + rev(s.twin, "main") + "\n";
  write(s.dir.path / "todo", todo);
  git(s.twin, {"-c", "sequence.editor=cp " + (s.dir.path / "todo").string(), "rebase", "-q", "-i", "main~5"});

  SyncResponse reply;
  auto st = interactive("main~4", {{"main~4", INTERACTIVE_REBASE_ACTION_REWORD, "first, reworded\n\n"},
                                   {"main~2", INTERACTIVE_REBASE_ACTION_PICK, ""},
                                   {"main~3", INTERACTIVE_REBASE_ACTION_SQUASH, ""},
                                   {"main~1", INTERACTIVE_REBASE_ACTION_FIXUP, ""},
                                   {"main", INTERACTIVE_REBASE_ACTION_DROP, ""}})(s, &reply);
  ASSERT_TRUE(st.ok()) << st.error_message();
  EXPECT_EQ(reply.message(), "Interactive rebase applied");
  EXPECT_EQ(log_of(s.repo), log_of(s.twin));
  Snapshot s1 = snapshot(s.repo);
  Snapshot twin = snapshot(s.twin);
  EXPECT_EQ(s1.files, twin.files);
  // Only files and index are compared with the twin. The refs and HEAD fields hold commit ids, and
  // for those log_of has already compared what the commits contain.
  EXPECT_EQ(s1.index, twin.index);
  EXPECT_EQ(git(s.repo, {"branch", "--list", "ostrel/*"}), "");
  auto cp = s.latest();
  ASSERT_TRUE(cp.has_value());
  EXPECT_EQ(cp->operation(), REBASE_OPERATION_KIND_INTERACTIVE_REBASE);
  // The label counts everything but plain picks and ends with the summary of the start commit, c1.
  // Of the five steps only c3 is a pick, which gives the pick count of 1 checked next; the reword
  // is not counted as one.
  EXPECT_EQ(cp->surgery_label(), "Interactive rebase: 1 reword, 1 squash, 1 fixup, 1 drop (commit 1)");
  EXPECT_EQ(cp->plan().pick_count(), 1u);
  EXPECT_TRUE(cp->can_undo());
  // Reads the newest reflog entry of the branch itself, not of HEAD, so the undo and the redo must
  // each have moved refs/heads/main with a message of their own.
  auto branch_log = [&] { return git(s.repo, {"reflog", "-1", "--format=%gs", "refs/heads/main"}); };
  ASSERT_TRUE(s.undo().ok());
  EXPECT_EQ(snapshot(s.repo), s0);
  EXPECT_EQ(branch_log(), "ostrel undo rebase\n");
  ASSERT_TRUE(s.redo().ok());
  EXPECT_EQ(snapshot(s.repo), s1);
  EXPECT_EQ(branch_log(), "ostrel redo rebase\n");
  ASSERT_TRUE(s.undo().ok());
  EXPECT_EQ(snapshot(s.repo), s0);

  // The undo would write f5.txt's tracked content over a file git does not track, ignored or
  // not: refused, nothing moved, the file kept.
  ASSERT_TRUE(s.redo().ok());
  // The plan dropped c5, so after the redo f5.txt is no longer tracked and its path is free for a
  // user's file. The undo needs that path for c5's content. The second pass repeats this with the
  // name in info/exclude, where git would normally treat the file as expendable.
  for (bool ignored : {false, true}) {
    SCOPED_TRACE(ignored ? "ignored" : "untracked");
    if (ignored) write(s.repo / ".git" / "info" / "exclude", "f5.txt\n");
    write(s.repo / "f5.txt", "precious\n");
    // Also when the index file alone proves the tree clean.
    EXPECT_TRUE(settle(s.repo));
    Snapshot guarded = snapshot(s.repo);
    auto record = s.record_bytes();
    st = s.undo();
    EXPECT_EQ(st.error_code(), grpc::StatusCode::FAILED_PRECONDITION);
    // The refusal has to name the file in the way, so the user can tell what to move.
    EXPECT_NE(st.error_message().find("f5.txt"), std::string::npos) << st.error_message();
    EXPECT_EQ(snapshot(s.repo), guarded);
    EXPECT_EQ(s.record_bytes(), record);
  }
}

// Runs of picks in a new order, broken by a reword, land in the plan's order as with git.
TEST(RewritePromise, InteractiveRebaseReorderedPicksMatchGit) {
  Service s(five_linear);
  // The new order is c3, c1, c2, c5, c4, with c5 reworded. The reword stands between a run of
  // three picks and a last single pick, so the final pick has to land on the amended commit.
  std::string todo = "pick " + rev(s.twin, "main~2") + "\npick " + rev(s.twin, "main~4") + "\npick " +
                     rev(s.twin, "main~3") + "\npick " + rev(s.twin, "main") +
                     "\nexec git commit --amend -q -m 'fifth, reworded'\npick " + rev(s.twin, "main~1") + "\n";
  write(s.dir.path / "todo", todo);
  git(s.twin, {"-c", "sequence.editor=cp " + (s.dir.path / "todo").string(), "rebase", "-q", "-i", "main~5"});

  SyncResponse reply;
  auto st = interactive("main~4", {{"main~2", INTERACTIVE_REBASE_ACTION_PICK, ""},
                                   {"main~4", INTERACTIVE_REBASE_ACTION_PICK, ""},
                                   {"main~3", INTERACTIVE_REBASE_ACTION_PICK, ""},
                                   {"main", INTERACTIVE_REBASE_ACTION_REWORD, "fifth, reworded\n\n"},
                                   {"main~1", INTERACTIVE_REBASE_ACTION_PICK, ""}})(s, &reply);
  ASSERT_TRUE(st.ok()) << st.error_message();
  EXPECT_EQ(log_of(s.repo), log_of(s.twin));
  EXPECT_EQ(snapshot(s.repo).files, snapshot(s.twin).files);
  EXPECT_EQ(git(s.repo, {"branch", "--list", "ostrel/*"}), "");
}

// main holds c1 and base; topic adds t1 and t2 on base. Written by fast-import with dates of
// their own, so a commit that is replayed instead of kept gets a new id under the fixed dates.
void topic_on_base(const fs::path& r) {
  std::string stream;
  int when = 1000000000;
  // Each commit's time also serves as its mark: the first is 1000000060 and the next 1000000120.
  // With an empty `from` the commit goes on the current tip of its branch in the stream, so `base`
  // follows c1, while t1 names its parent because topic does not exist yet.
  auto commit = [&](const std::string& ref, const std::string& name, const std::string& from) {
    when += 60;
    std::string content = name + "\n";
    stream += "commit " + ref + "\nmark :" + std::to_string(when) + "\ncommitter C <c@example.com> " +
              std::to_string(when) + " +0000\ndata " + std::to_string(name.size()) + "\n" + name + "\n" +
              (from.empty() ? "" : "from " + from + "\n") + "M 100644 inline " + name + ".txt\ndata " +
              std::to_string(content.size()) + "\n" + content + "\n";
    return ":" + std::to_string(when);
  };
  commit("refs/heads/main", "c1", "");
  std::string base = commit("refs/heads/main", "base", "");
  std::string t1 = commit("refs/heads/topic", "t1", base);
  commit("refs/heads/topic", "t2", t1);
  git(r, {"fast-import", "--quiet"}, stream);
  // fast-import writes objects and refs but neither the index nor the work tree, so against HEAD
  // every file looks deleted. `-f` lets the checkout fill both without regard to that.
  git(r, {"checkout", "-q", "-f", "topic"});
}

// Started from a commit that main also holds: the unchanged leading pick keeps its id (git's
// rebase fast-forwards over it), so the merge base with main stays where it was.
TEST(RewritePromise, InteractiveRebaseKeepsUnchangedLeadingPicks) {
  Service s(topic_on_base);
  // Main is `base`, so in the plan below topic~2 is base, topic~1 is t1 and topic is t2. The plan
  // keeps base first and swaps t1 and t2, so only those two need new commits.
  const std::string base = rev(s.repo, "main");
  std::string todo = "pick " + base + "\npick " + rev(s.twin, "topic") + "\npick " + rev(s.twin, "topic~1") + "\n";
  write(s.dir.path / "todo", todo);
  git(s.twin, {"-c", "sequence.editor=cp " + (s.dir.path / "todo").string(), "rebase", "-q", "-i", "main~1"});

  SyncResponse reply;
  auto st = interactive("main", {{"main", INTERACTIVE_REBASE_ACTION_PICK, ""},
                                 {"topic", INTERACTIVE_REBASE_ACTION_PICK, ""},
                                 {"topic~1", INTERACTIVE_REBASE_ACTION_PICK, ""}})(s, &reply);
  ASSERT_TRUE(st.ok()) << st.error_message();
  EXPECT_EQ(rev(s.twin, "topic~2"), base);
  EXPECT_EQ(rev(s.repo, "topic~2"), base);
  EXPECT_EQ(git(s.repo, {"merge-base", "main", "topic"}), git(s.repo, {"rev-parse", "main"}));
  // Here full commit ids are compared, not just trees: replayed commits get the same fixed
  // committer date on both sides, and the kept ones must carry their original ids.
  EXPECT_EQ(git(s.repo, {"log", "--format=%H %T %s", "topic"}), git(s.twin, {"log", "--format=%H %T %s", "topic"}));
  EXPECT_EQ(snapshot(s.repo).files, snapshot(s.twin).files);

  // A plan that keeps every commit where it is rewrites nothing and leaves no restore point.
  const std::string tip = rev(s.repo, "topic");
  const auto before = s.latest();
  // The names are resolved after the first rebase: topic~1 is now the replayed t2 and topic the
  // replayed t1. The same list of names that swapped them before would swap them back, so this
  // plan lists them in their present order.
  st = interactive("main", {{"main", INTERACTIVE_REBASE_ACTION_PICK, ""},
                            {"topic~1", INTERACTIVE_REBASE_ACTION_PICK, ""},
                            {"topic", INTERACTIVE_REBASE_ACTION_PICK, ""}})(s, &reply);
  ASSERT_TRUE(st.ok()) << st.error_message();
  EXPECT_EQ(rev(s.repo, "topic"), tip);
  const auto after = s.latest();
  ASSERT_EQ(before.has_value(), after.has_value());
  if (before) {
    // The creation time tells a restore point that was left alone from a new one that was taken
    // for the same tip.
    EXPECT_EQ(before->created_at(), after->created_at());
    EXPECT_EQ(before->after_commit(), after->after_commit());
  }
}

TEST(RewritePromise, InteractiveRebaseNeverOverwritesAnUntrackedFile) {
  Service s([](const fs::path& r) {
    five_linear(r);
    // f1.txt is tracked neither at the tip nor at the end of the plan, only in the commits
    // between. Main~4 is now c2 because of the extra commit, and its parent c1 holds f1.txt, so a
    // rebase that checked out the start of the range would write over the user's file.
    git(r, {"rm", "-q", "f1.txt"});
    git(r, {"commit", "-q", "-m", "remove f1"});
    write(r / "f1.txt", "precious\n");
  });
  Snapshot s0 = snapshot(s.repo);
  SyncResponse reply;
  auto st = interactive("main~4", {{"main~4", INTERACTIVE_REBASE_ACTION_PICK, ""},
                                   {"main~2", INTERACTIVE_REBASE_ACTION_PICK, ""},
                                   {"main~3", INTERACTIVE_REBASE_ACTION_PICK, ""},
                                   {"main~1", INTERACTIVE_REBASE_ACTION_PICK, ""},
                                   {"main", INTERACTIVE_REBASE_ACTION_PICK, ""}})(s, &reply);
  EXPECT_EQ(st.error_code(), grpc::StatusCode::FAILED_PRECONDITION) << st.error_message();
  EXPECT_NE(st.error_message().find("f1.txt"), std::string::npos) << st.error_message();
  EXPECT_EQ(snapshot(s.repo), s0);
  EXPECT_EQ(ostrel_refs(s.repo), "");
  EXPECT_EQ(git(s.repo, {"branch", "--list", "ostrel/*"}), "");
}

TEST(RewritePromise, InteractiveRebaseConflictPutsEverythingBack) {
  Service s([](const fs::path& r) {
    commit_file(r, "x.txt", "0\n", "base");
    commit_file(r, "x.txt", "1\n", "one");
    commit_file(r, "x.txt", "2\n", "two");
    write(r / "notes.txt", "untracked\n");
  });
  Snapshot s0 = snapshot(s.repo);
  SyncResponse reply;
  // `two` changes the line from 1 to 2, but replayed first it meets the base's 0 and conflicts.
  // Unlike the merge, rebase and revert conflicts above, no abort is run here: the service itself
  // must have put the branch, the index and the files back.
  auto st = interactive("main~1", {{"main", INTERACTIVE_REBASE_ACTION_PICK, ""},
                                   {"main~1", INTERACTIVE_REBASE_ACTION_PICK, ""}})(s, &reply);
  EXPECT_EQ(st.error_code(), grpc::StatusCode::INTERNAL);
  EXPECT_EQ(snapshot(s.repo), s0);
  EXPECT_EQ(ostrel_refs(s.repo), "");
  EXPECT_EQ(git(s.repo, {"branch", "--list", "ostrel/*"}), "");
}

TEST(RewritePromise, InteractiveRebasePlanRefusals) {
  Service s(five_linear);
  const std::string c1 = rev(s.repo, "main~4"), c2 = rev(s.repo, "main~3"), c3 = rev(s.repo, "main~2"),
                    c4 = rev(s.repo, "main~1"), c5 = rev(s.repo, "main");
  // Builds a complete plan in the original order, with one action for c1 and another for the other
  // four. The refusal cases start from such a plan and spoil a single thing, so each message can
  // be traced to one cause.
  auto all = [&](Action first, Action rest) {
    return std::vector<std::tuple<std::string, Action, std::string>>{
        {c1, first, ""}, {c2, rest, ""}, {c3, rest, ""}, {c4, rest, ""}, {c5, rest, ""}};
  };
  struct Case {
    const char* name;
    std::string start;
    std::vector<std::tuple<std::string, Action, std::string>> steps;
    grpc::StatusCode code;
    const char* message;
  };
  auto picks = all(INTERACTIVE_REBASE_ACTION_PICK, INTERACTIVE_REBASE_ACTION_PICK);
  auto short_plan = picks;
  short_plan.pop_back();
  auto outside = picks;
  // Replaces c5 with the base commit, which lies before the start of the range. The plan still has
  // five entries, so a check of the length alone would let it pass; the duplicate plan below is
  // built in the same way.
  std::get<0>(outside[4]) = rev(s.repo, "main~5");
  auto duplicate = picks;
  std::get<0>(duplicate[4]) = c1;
  auto no_action = picks;
  std::get<1>(no_action[2]) = INTERACTIVE_REBASE_ACTION_UNSPECIFIED;
  auto blank_reword = picks;
  blank_reword[1] = {c2, INTERACTIVE_REBASE_ACTION_REWORD, " \n\n"};
  const std::vector<Case> cases{
      {"short", c1, short_plan, grpc::StatusCode::INVALID_ARGUMENT,
       "Interactive rebase plan must include every commit in the preview exactly once."},
      {"outside", c1, outside, grpc::StatusCode::INVALID_ARGUMENT,
       "Interactive rebase plan includes a commit outside the selected range."},
      {"duplicate", c1, duplicate, grpc::StatusCode::INVALID_ARGUMENT,
       "Interactive rebase plan contains duplicate commits."},
      {"no action", c1, no_action, grpc::StatusCode::INVALID_ARGUMENT,
       "Interactive rebase action is required for every commit."},
      {"blank reword", c1, blank_reword, grpc::StatusCode::INVALID_ARGUMENT,
       "Reword requires a non-empty commit message."},
      {"all dropped", c1, all(INTERACTIVE_REBASE_ACTION_DROP, INTERACTIVE_REBASE_ACTION_DROP),
       grpc::StatusCode::INVALID_ARGUMENT, "Interactive rebase cannot drop every commit in the selected range."},
      {"first squash", c1, all(INTERACTIVE_REBASE_ACTION_SQUASH, INTERACTIVE_REBASE_ACTION_PICK),
       grpc::StatusCode::INVALID_ARGUMENT,
       "The first remaining commit in an interactive rebase must be a pick or reword."},
      {"empty plan",
       "HEAD~1",
       {},
       grpc::StatusCode::INVALID_ARGUMENT,
       "Interactive rebase plan must include every commit in the preview exactly once."},
  };
  Snapshot s0 = snapshot(s.repo);
  SyncResponse reply;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto st = interactive(c.start, c.steps)(s, &reply);
    EXPECT_EQ(st.error_code(), c.code);
    EXPECT_EQ(st.error_message(), c.message);
  }
  // From the root commit: the preview says so and the start refuses.
  auto preview_req = s.with_id(PreviewInteractiveRebaseRequest{});
  preview_req.set_start_commit(rev(s.repo, "main~5"));
  PreviewInteractiveRebaseResponse preview;
  ASSERT_TRUE(s.svc.PreviewInteractiveRebase(nullptr, &preview_req, &preview).ok());
  EXPECT_TRUE(preview.uses_root());
  EXPECT_EQ(preview.upstream(), "ROOT");
  ASSERT_EQ(preview.commits_size(), 6);
  EXPECT_EQ(preview.commits(0).summary(), "base");
  std::vector<std::tuple<std::string, Action, std::string>> root_plan{
      {rev(s.repo, "main~5"), INTERACTIVE_REBASE_ACTION_PICK, ""}};
  // Adds the valid picks after the root commit, which makes the plan complete and in order. The
  // refusal can then come only from the range starting at the root.
  for (const auto& p : picks) root_plan.push_back(p);
  auto st = interactive(rev(s.repo, "main~5"), root_plan)(s, &reply);
  EXPECT_EQ(st.error_code(), grpc::StatusCode::FAILED_PRECONDITION);
  EXPECT_EQ(st.error_message(), "Interactive rebase from the root commit is not supported yet.");
  // Tracked changes block; untracked files do not count.
  write(s.repo / "f1.txt", "edited\n");
  st = interactive(c1, picks)(s, &reply);
  EXPECT_EQ(st.error_message(), "Commit, stash, or discard tracked changes before starting an interactive rebase.");
  git(s.repo, {"checkout", "--", "f1.txt"});
  // A change only in the index blocks as well.
  std::string committed = git(s.repo, {"show", "HEAD:f1.txt"});
  write(s.repo / "f1.txt", "edited\n");
  git(s.repo, {"add", "f1.txt"});
  // Writing the committed text back leaves the file equal to HEAD while the index still holds
  // `edited`, so the difference shows only when the index is compared with HEAD.
  write(s.repo / "f1.txt", committed);
  st = interactive(c1, picks)(s, &reply);
  EXPECT_EQ(st.error_message(), "Commit, stash, or discard tracked changes before starting an interactive rebase.");
  git(s.repo, {"checkout", "HEAD", "--", "f1.txt"});
  // Untracked files do not count.
  write(s.repo / "untracked.txt", "u\n");
  // Asks the tree check directly instead of starting a rebase, because an accepted plan could
  // change the repository and spoil the comparison with s0 that follows.
  EXPECT_TRUE(restore::git_lists_no_tracked_changes(s.ctx, open_repository(s.repo)->get()));
  std::filesystem::remove(s.repo / "untracked.txt");
  EXPECT_EQ(snapshot(s.repo), s0);
  EXPECT_EQ(ostrel_refs(s.repo), "");
}

// A target that also names a file is read as a revision.
TEST(RewritePromise, ResetTargetThatIsAlsoAPath) {
  Service s(five_linear);
  std::string target = rev(s.repo, "HEAD~1");
  // Creates a branch with the same name as the tracked file f1.txt, pointing at c4. Git calls such
  // an argument ambiguous unless told which is meant, so the service has to settle that for the
  // reset to succeed.
  git(s.repo, {"branch", "f1.txt", target});
  SyncResponse reply;
  ASSERT_TRUE(reset("f1.txt", RESET_MODE_HARD)(s, &reply).ok());
  // HEAD must have moved to c4. Had the name been read as a path, HEAD would still be at c5.
  EXPECT_EQ(rev(s.repo, "HEAD"), target);
}

}  // namespace
}  // namespace ostrel::git_core::rewrite
