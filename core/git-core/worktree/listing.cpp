/*
 * Describes a repository's worktrees by combining libgit2 lookups with a `git status` run in each
 * folder, and builds the argument lists for adding and removing one. The main tree is entered
 * first, and its commit is the base for the ahead and behind counts of the linked ones. A linked
 * worktree that cannot be opened keeps its entry with fallback values, while a failed listing or
 * lookup ends the whole call with an error.
 */
#include "worktree/listing.h"

#include "base/git_runner.h"
#include "base/libgit2.h"
#include "base/shallow.h"
#include "ostrel/common/text.h"
#include "ostrel/base/utf8.h"
#include "status/engine.h"

namespace ostrel::git_core::worktree {
namespace {

namespace fs = std::filesystem;
using WorktreePtr = GitPtr<git_worktree, git_worktree_free>;

Error list_failed(const fs::path& repo_path, int rc) {
  return git_failure("GIT.WORKTREE.LIST_FAILED", repo_path.string(), last_libgit2_error(rc));
}

// The length test turns away the empty commit of a branch without commits before libgit2 would
// read 40 digits from it.
bool parse_oid(const std::string& hex, git_oid* out) {
  return hex.size() == GIT_OID_HEXSZ && git_oid_fromstr(out, hex.c_str()) == 0;
}

void set_head(gitclient::v1::WorktreeEntry& e, const HeadInfo& head) {
  if (!head.name.empty()) e.mutable_head()->set_value(head.name);
  e.set_commit(head.commit);
}

}  // namespace

// Falls back to "HEAD" with no commit when HEAD cannot be resolved, as on a branch without
// commits. A detached HEAD or a branch name that is not UTF-8 is also called "HEAD", but keeps its
// commit.
HeadInfo head_info(git_repository* repo) {
  git_reference* raw = nullptr;
  if (git_repository_head(&raw, repo) < 0) return {"HEAD", ""};
  ReferencePtr ref(raw);
  HeadInfo info;
  const char* shorthand = git_reference_shorthand(ref.get());
  info.name = shorthand && is_valid_utf8(shorthand) ? shorthand : "HEAD";
  if (git_repository_head_detached(repo) == 1) info.name = "HEAD";
  if (const git_oid* oid = git_reference_target(ref.get())) info.commit = oid_hex(oid);
  return info;
}

// Asks git first, where any output beyond white space means a change. If that run fails, as it
// does for a deleted folder, the libgit2 summary decides; with no repository handle or no summary
// the answer is false.
bool worktree_has_local_changes(ServiceContext& ctx, const fs::path& path, git_repository* repo) {
  GitRun run;
  run.args = {"status", "--porcelain=v1", "--untracked-files=normal"};
  run.cwd = path;
  run.read_only = true;
  run.check_pins = false;
  GitResult r = run_git(ctx, run);
  if (r.ok()) return !trim_unicode_white_space(lossy_utf8(r.out)).empty();
  if (repo == nullptr) return false;
  auto summary = status::collect_status_summary(ctx, repo);
  return summary && summary->second > 0;
}

Result<std::vector<gitclient::v1::WorktreeEntry>> collect_worktrees(ServiceContext& ctx, const fs::path& repo_path) {
  Libgit2Error err;
  auto opened = open_repository(repo_path, &err);
  if (!opened) return git_failure("GIT.WORKTREE.LIST_FAILED", repo_path.string(), err);
  git_repository* repo = opened->get();
  std::vector<gitclient::v1::WorktreeEntry> entries;

  HeadInfo main_head = head_info(repo);
  git_oid main_oid;
  bool main_known = parse_oid(main_head.commit, &main_oid);
  // A reference into the vector: the push_back in the loop below may move the elements, so it must
  // not be used after that.
  auto& primary = entries.emplace_back();
  primary.set_name("primary");
  primary.set_path(repo_path.string());
  set_head(primary, main_head);
  primary.set_is_main(true);
  primary.set_is_dirty(worktree_has_local_changes(ctx, repo_path, repo));
  // The main tree is compared with itself, so ahead and behind keep their default of 0 and only
  // the availability is set.
  primary.set_counts_available(main_known);

  StrArray names;
  if (int rc = git_worktree_list(&names.a, repo); rc < 0) return list_failed(repo_path, rc);
  for (size_t i = 0; i < names.a.count; ++i) {
    const char* name = names.a.strings[i];
    if (!is_valid_utf8(name)) continue;
    git_worktree* raw_wt = nullptr;
    if (int rc = git_worktree_lookup(&raw_wt, repo, name); rc < 0) return list_failed(repo_path, rc);
    WorktreePtr wt(raw_wt);
    gitclient::v1::WorktreeEntry e;
    e.set_name(name);
    fs::path path = git_worktree_path(wt.get());
    e.set_path(lossy_utf8(path.string()));
    // Stays in place when the folder can no longer be opened, for instance after it was deleted,
    // and then leaves the counts unavailable as well.
    HeadInfo head{"HEAD", ""};
    git_repository* raw_own = nullptr;
    if (git_repository_open(&raw_own, path.c_str()) == 0) {
      RepoPtr own(raw_own);
      head = head_info(own.get());
    }
    set_head(e, head);
    git_repository* raw_via_handle = nullptr;
    // Opens through git's record of the worktree, and holds null on failure, which
    // worktree_has_local_changes accepts.
    RepoPtr via_handle(git_repository_open_from_worktree(&raw_via_handle, wt.get()) == 0 ? raw_via_handle : nullptr);
    e.set_is_dirty(worktree_has_local_changes(ctx, path, via_handle.get()));
    // Only a positive result means locked; 0 is unlocked and a negative error code counts as
    // unlocked too.
    e.set_locked(git_worktree_is_locked(nullptr, wt.get()) > 0);
    git_oid wt_oid;
    if (main_known && parse_oid(head.commit, &wt_oid)) {
      size_t ahead = 0, behind = 0;
      // The worktree's commit goes first, so "ahead" counts commits the main tree lacks. If the
      // walk fails, the entry is still listed, without counts.
      if (graph_ahead_behind(&ahead, &behind, repo, &wt_oid, &main_oid) == 0) {
        e.set_ahead(static_cast<uint32_t>(ahead));
        e.set_behind(static_cast<uint32_t>(behind));
        e.set_counts_available(true);
      }
    }
    entries.push_back(std::move(e));
  }
  return entries;
}

// Creating "feat" from HEAD~2 in ../wt-feat gives: worktree add -b feat -- ../wt-feat HEAD~2.
// Without create_branch the start point is ignored and a given branch takes the last place, also
// with --detach.
std::vector<std::string> build_worktree_add_args(const std::string& path, const std::string& branch, bool create_branch,
                                                 bool detach, bool force, const std::string& start_point) {
  std::vector<std::string> args{"worktree", "add"};
  if (force) args.push_back("--force");
  if (detach) args.push_back("--detach");
  if (create_branch && !branch.empty()) {
    args.push_back("-b");
    args.push_back(branch);
  }
  // Ends the options, so a path beginning with "-" is still read as a path; options must therefore
  // be added before it.
  args.push_back("--");
  args.push_back(path);
  if (create_branch) {
    if (!start_point.empty()) args.push_back(start_point);
  } else if (!branch.empty()) {
    args.push_back(branch);
  }
  return args;
}

// Without --force git itself refuses a worktree with modified or untracked files, and that refusal
// is what protects local work here.
std::vector<std::string> build_worktree_remove_args(const std::string& path, bool force) {
  std::vector<std::string> args{"worktree", "remove"};
  if (force) args.push_back("--force");
  args.push_back("--");
  args.push_back(path);
  return args;
}

}  // namespace ostrel::git_core::worktree
