/*
 * Lists the commits from a chosen one up to HEAD, checks a caller's plan against that list and
 * replays the plan with git commands on a temporary branch. run_interactive_rebase drives the
 * order: readiness, a fresh preview, the plan check, the rewrite, then the cache refresh.
 * rewrite_history passes over leading picks that would not change, begins a restore point, moves
 * files and HEAD to the base and lets replay_plan build the new commits there. Only then is the
 * rebased branch set to the result and HEAD attached to it. A failed replay goes through recover,
 * which works from the names in RewriteTarget.
 */
#include "rewrite/interactive.h"

#include <spdlog/spdlog.h>

#include <set>

#include "base/git_runner.h"
#include "base/libgit2.h"
#include "base/text.h"
#include "ostrel/common/text.h"
#include "ostrel/base/utf8.h"
#include "ostrel/git/commit_text.h"
#include "repo/head_state.h"
#include "restore/clean_tree.h"
#include "restore/work_tree_move.h"
#include "rewrite/after_change.h"

namespace ostrel::git_core::rewrite {

namespace {

using restore::InteractiveRebasePlanStep;
using restore::RebaseAction;

// Code for failures while a plan is carried out; the one below is for resolving and listing the
// commits a plan may cover.
const char* kExecuteFailed = "GIT.REBASE.INTERACTIVE.EXECUTE_FAILED";
const char* kPreviewFailed = "GIT.REBASE.INTERACTIVE.PREVIEW_FAILED";
// HEAD's reflog entry for each move of the files from one commit to another.
constexpr std::string_view kReflogText = "ostrel interactive rebase";

// Protobuf string fields must hold valid UTF-8, so text that is null or not valid becomes empty as
// a whole instead of being repaired.
std::string valid_or_empty(const char* text) {
  if (!text) return {};
  std::string s(text);
  return is_valid_utf8(s) ? s : std::string();
}

std::string trim_end(std::string_view s) { return std::string(trim_unicode_white_space_end(s)); }

// Resolves any revision git understands, and peels an annotated tag down to its commit. The caller
// owns the returned commit and has to free it, which the preview does by wrapping it in CommitPtr
// at once.
Result<git_commit*> peel_commit(git_repository* repo, const std::string& rev, const std::string& context) {
  git_object* raw = nullptr;
  if (int rc = git_revparse_single(&raw, repo, rev.c_str()); rc < 0)
    return git_failure(kPreviewFailed, context, last_libgit2_error(rc));
  // The peeled commit is an object of its own, so freeing this one on return does not touch it.
  ObjectPtr owned(raw);
  git_object* peeled = nullptr;
  if (int rc = git_object_peel(&peeled, raw, GIT_OBJECT_COMMIT); rc < 0)
    return git_failure(kPreviewFailed, context, last_libgit2_error(rc));
  return reinterpret_cast<git_commit*>(peeled);
}

void fill_commit(git_commit* c, gitclient::v1::InteractiveRebaseCommit* out) {
  out->set_commit_id(oid_hex(git_commit_id(c)));
  out->set_summary(valid_or_empty(git::commit_summary_utf8(c).c_str()));
  out->set_author(valid_or_empty(git::commit_text_utf8(c, git_commit_author(c)->name).c_str()));
  // This is the committer's time, while the name above comes from the author signature; after a
  // rebase or an amend the two can belong to different moments.
  out->set_timestamp(git_commit_time(c));
  out->set_message(trim_end(valid_or_empty(git::commit_message_utf8(c).c_str())));
}

Error execute_failure(const std::filesystem::path& path, std::string_view text) {
  return git_failure(kExecuteFailed, path.string(), text);
}

// git's commands for one step of the plan, run on the rewrite branch.
Result<> replay_step(const ServiceContext& ctx, const std::filesystem::path& path, git_repository* repo,
                     const InteractiveRebasePlanStep& step) {
  auto git = [&](std::vector<std::string> args) -> Result<> {
    auto r = run_git_command(ctx, path, std::move(args));
    if (!r.ok()) return execute_failure(path, r.error().message);
    return success();
  };
  // Replaces HEAD's message while keeping whatever is staged, so one commit takes in both the new
  // text and a squashed change. The message travels through standard input, which spares it the
  // argument length limit.
  auto amend_with = [&](const std::string& message) -> Result<> {
    auto r = run_git_command_with_input(ctx, path, {"commit", "--amend", "-F", "-"}, message + "\n");
    if (!r.ok()) return execute_failure(path, r.error().message);
    return success();
  };
  switch (step.action) {
    case RebaseAction::kDrop: return success();
    case RebaseAction::kPick:  // replay_plan sends runs of picks to one cherry-pick
      return git({"cherry-pick", step.commit_id});
    case RebaseAction::kReword:
      // The pick makes a normal commit with the old message first; the amend then changes only its
      // text. If the pick stops on a conflict, the amend must not run, since it would hit the
      // commit before it.
      if (auto st = git({"cherry-pick", step.commit_id}); !st.ok()) return st;
      return amend_with(step.new_message.value_or(""));
    case RebaseAction::kFixup:
      // With --no-commit the change reaches the index and files but HEAD stays on the previous
      // commit, so the amend folds the change into that one and keeps its message.
      if (auto st = git({"cherry-pick", "--no-commit", step.commit_id}); !st.ok()) return st;
      return git({"commit", "--amend", "--no-edit"});
    case RebaseAction::kSquash: {
      if (auto st = git({"cherry-pick", "--no-commit", step.commit_id}); !st.ok()) return st;
      // HEAD has not moved yet, so this is the message of the commit being squashed into. After
      // several squashes in a row it already holds the texts joined so far.
      auto previous = run_git_query(ctx, path, {"log", "-1", "--format=%B", "HEAD"});
      if (!previous.ok()) return execute_failure(path, previous.error().message);
      git_oid oid;
      if (int rc = git_oid_fromstr(&oid, step.commit_id.c_str()); rc < 0)
        return git_failure(kExecuteFailed, path.string(), last_libgit2_error(rc));
      git_commit* raw = nullptr;
      if (int rc = git_commit_lookup(&raw, repo, &oid); rc < 0)
        return git_failure(kExecuteFailed, path.string(), last_libgit2_error(rc));
      CommitPtr commit(raw);
      std::string first(trim_unicode_white_space(*previous));
      // Bytes that are not valid UTF-8 are converted with loss here, where the preview shows an
      // empty message.
      std::string second(trim_unicode_white_space(lossy_utf8(git::commit_message_utf8(raw))));
      // "Add parser" and "Fix typo" become "Add parser", a blank line, "Fix typo". When one side
      // is empty the other stands alone, without stray blank lines.
      std::string joined = !first.empty() && !second.empty() ? first + "\n\n" + second : first.empty() ? second : first;
      return amend_with(joined);
    }
  }
  return success();
}

// Runs of consecutive picks go to one `git cherry-pick` each: a git start per commit reads and
// writes the whole index every time, which dominates on large working trees.
Result<> replay_plan(const ServiceContext& ctx, const std::filesystem::path& path, git_repository* repo,
                     const std::vector<InteractiveRebasePlanStep>& plan) {
  constexpr std::size_t kMaxRun = 1000;  // keeps the argument list far below the system's limit
  std::vector<std::string> run{"cherry-pick"};
  // A list holding just the command name means no picks are waiting, and no git process starts.
  // The list shrinks back to that name whether or not the command succeeded.
  auto flush = [&]() -> Result<> {
    if (run.size() == 1) return success();
    auto r = run_git_command(ctx, path, run);
    run.resize(1);
    if (!r.ok()) return execute_failure(path, r.error().message);
    return success();
  };
  for (const auto& step : plan) {
    if (step.action == RebaseAction::kPick) {
      run.push_back(step.commit_id);
      // The command name takes one slot, so a run is sent once it holds 1000 commits: 2500 picks
      // in a row go out as 1000, 1000 and 500.
      if (run.size() > kMaxRun)
        if (auto st = flush(); !st.ok()) return st;
      continue;
    }
    // Waiting picks must land before another kind of step, because fixup and squash amend whatever
    // HEAD is. Pick A, pick B, fixup C, pick D runs as one cherry-pick of A and B, the fixup into
    // B, then a cherry-pick of D.
    if (auto st = flush(); !st.ok()) return st;
    if (auto st = replay_step(ctx, path, repo, step); !st.ok()) return st;
  }
  return flush();
}

// The plan's leading picks whose parent is already the tip stay as they are, as git's rebase
// fast-forwards over them: replaying them would give the same commits new ids (and duplicate a
// commit that the upstream branch also holds). Answers the new base and how many steps it covers.
Result<std::pair<std::string, std::size_t>> skip_unchanged_leading_picks(
    const std::filesystem::path& path, git_repository* repo, const std::string& upstream,
    const std::vector<InteractiveRebasePlanStep>& plan) {
  // With upstream U, commits A, B, C in a row and the plan pick A, reword B, pick C, A's parent is
  // U, so the base becomes A and one step is covered; the loop ends at the reword, leaving B and C
  // to replay.
  std::string base = upstream;
  std::size_t kept = 0;
  for (; kept < plan.size() && plan[kept].action == RebaseAction::kPick; ++kept) {
    git_oid oid;
    if (int rc = git_oid_fromstr(&oid, plan[kept].commit_id.c_str()); rc < 0)
      return git_failure(kExecuteFailed, path.string(), last_libgit2_error(rc));
    git_commit* raw = nullptr;
    if (int rc = git_commit_lookup(&raw, repo, &oid); rc < 0)
      return git_failure(kExecuteFailed, path.string(), last_libgit2_error(rc));
    CommitPtr commit(raw);
    // A reordered pick fails the parent test and ends the run, as does a root or merge commit.
    // Later picks are then replayed even if their own parent has not changed in the plan, because
    // the commit under them will have a new id.
    if (git_commit_parentcount(raw) != 1 || oid_hex(git_commit_parent_id(raw, 0)) != base) break;
    base = plan[kept].commit_id;
  }
  return std::make_pair(base, kept);
}

// What recover needs to find its way back: the full reference name of the rebased branch, the
// commit it named before the rewrite, and the short name of the temporary branch. All three are
// filled in before the first step that can call recover.
struct RewriteTarget {
  std::string branch_ref;
  std::string branch_tip;
  std::string rewrite_branch;
};

// Puts HEAD, index and files back on the rebased branch and removes the rewrite branch and the
// begun restore point. Never moves the rebased branch.
void recover(const ServiceContext& ctx, const std::filesystem::path& path, const RewriteTarget& t,
             const std::optional<restore::PendingRestorePoint>& pending) {
  // Ends a pick that stopped on a conflict. The result is ignored because often no cherry-pick is
  // in progress, for instance when the files could not be moved to the base.
  GitRun abort;
  abort.args = {"cherry-pick", "--abort"};
  abort.cwd = path;
  (void)run_git(ctx, abort);
  auto repo = open_repository(path);
  if (!repo) return;
  std::string head_ref;
  // If HEAD is still attached to the rebased branch, the replay never took it away, and index and
  // files are left alone.
  if (!repo::current_local_branch_ref(repo->get(), &head_ref).ok() || head_ref != t.branch_ref) {
    git_oid head;
    if (repo::current_head_oid(repo->get(), &head).ok()) {
      // Leftovers of a half-done step belong to the replay: the readiness check let no tracked change in.
      GitRun reset;
      // Drops staged and half-applied changes to tracked files, which could otherwise make the
      // checkout back to the old tip refuse.
      reset.args = {"read-tree", "--reset", "-u", "HEAD"};
      reset.cwd = path;
      (void)run_git(ctx, reset);
      if (auto st = restore::carry_work_tree(ctx, path, t.branch_tip, kReflogText); !st.ok()) {
        spdlog::warn("Interactive rebase recovery could not return to {}: {}", t.branch_ref, st.error().message);
        // HEAD and files stay where they are, so the temporary branch is kept too: HEAD may still
        // be on it. Only the begun restore point is removed.
        if (pending) restore::cleanup_pending_restore_point(repo->get(), *pending);
        return;
      }
    }
    // Comes after the files are back and before the deletion below, since libgit2 refuses to
    // delete the branch HEAD is on.
    if (git_repository_set_head(repo->get(), t.branch_ref.c_str()) < 0) git_error_clear();
  }
  git_reference* rewrite = nullptr;
  if (git_branch_lookup(&rewrite, repo->get(), t.rewrite_branch.c_str(), GIT_BRANCH_LOCAL) == 0) {
    ReferencePtr owned(rewrite);
    if (git_branch_delete(rewrite) < 0) git_error_clear();
  } else {
    // The branch does not exist yet when the failure came before its creation; the lookup error is
    // then expected and is cleared.
    git_error_clear();
  }
  if (pending) restore::cleanup_pending_restore_point(repo->get(), *pending);
}

// Carries out a checked plan. `upstream` must be a full object id, as it is compared with parent
// ids and parsed. An early refusal leaves the repository untouched; from the restore point on,
// errors in the replay pass through `fail`.
Result<> rewrite_history(ServiceContext& ctx, const std::filesystem::path& path, std::string_view repo_id,
                         const std::string& upstream, const std::vector<InteractiveRebasePlanStep>& plan,
                         const restore::RebasePlanSummaryRecord& counts, restore::HistorySurgeryMetadata summary) {
  Libgit2Error err;
  auto repo = open_repository_or_fail(path);
  if (!repo) return std::move(repo).error();
  auto branch_name = repo::current_local_branch_name(repo->get());
  if (!branch_name) return failed_precondition("Interactive rebase requires an active local branch checkout.");
  auto unchanged = skip_unchanged_leading_picks(path, repo->get(), upstream, plan);
  if (!unchanged.ok()) return unchanged.error();
  const auto& [base, kept] = *unchanged;
  // Returning before the restore point is begun means that a plan of unchanged picks records
  // nothing to undo.
  if (kept == plan.size()) return success();  // every commit stays: nothing to rewrite
  const std::vector<InteractiveRebasePlanStep> replayed(plan.begin() + static_cast<std::ptrdiff_t>(kept), plan.end());
  RewriteTarget t;
  t.branch_ref = "refs/heads/" + *branch_name;
  // The random part keeps the name from meeting a branch that already exists, which matters
  // because the creation below forces.
  t.rewrite_branch = "ostrel/rewrite-" + new_uuid_v4_hex();
  auto begun =
      restore::prepare_restore_point(ctx, repo->get(), repo_id, restore::RestorePointOperation::kInteractiveRebase,
                                     "ostrel interactive rebase checkpoint before");
  if (!begun.ok()) return begun.error();
  std::optional<restore::PendingRestorePoint> pending = std::move(*begun);
  // The old tip comes from the restore point, so recover returns to the same commit that is
  // recorded as the state before.
  t.branch_tip = pending->before_commit;
  // The error is built before this runs, so recover's own git and libgit2 calls cannot replace the
  // text of the first failure.
  auto fail = [&](Error e) {
    recover(ctx, path, t, pending);
    return e;
  };

  git_oid upstream_oid;
  if (int rc = git_oid_fromstr(&upstream_oid, base.c_str()); rc < 0)
    return fail(git_failure(kExecuteFailed, path.string(), last_libgit2_error(rc)));
  git_commit* upstream_raw = nullptr;
  if (int rc = git_commit_lookup(&upstream_raw, repo->get(), &upstream_oid); rc < 0)
    return fail(git_failure(kExecuteFailed, path.string(), last_libgit2_error(rc)));
  CommitPtr upstream_commit(upstream_raw);
  // Files first, refusing to overwrite anything; the rewrite branch and HEAD follow.
  if (auto st = restore::carry_work_tree(ctx, path, base, kReflogText); !st.ok()) return fail(st.error());
  git_reference* created = nullptr;
  // Starts at the commit the files were just carried to. HEAD can then be attached to it without
  // another checkout.
  if (int rc = git_branch_create(&created, repo->get(), t.rewrite_branch.c_str(), upstream_raw, 1); rc < 0)
    return fail(git_failure(kExecuteFailed, path.string(), last_libgit2_error(rc)));
  git_reference_free(created);
  if (int rc = git_repository_set_head(repo->get(), ("refs/heads/" + t.rewrite_branch).c_str()); rc < 0)
    return fail(git_failure(kExecuteFailed, path.string(), last_libgit2_error(rc)));

  // The git processes commit onto whatever branch HEAD names, so from here the new commits gather
  // on the temporary branch while the rebased one still holds the old tip.
  if (auto st = replay_plan(ctx, path, repo->get(), replayed); !st.ok()) return fail(st.error());

  // The replay ran in separate git processes; a fresh handle reads the references and index as
  // they left them.
  auto reopened = open_repository(path, &err);
  if (!reopened) return fail(git_failure("GIT.REPO.OPEN_FAILED", path.string(), err));
  git_reference* head = nullptr;
  if (int rc = git_repository_head(&head, reopened->get()); rc < 0)
    return fail(git_failure(kExecuteFailed, path.string(), last_libgit2_error(rc)));
  ReferencePtr owned_head(head);
  const git_oid* result = git_reference_target(head);
  if (!result) return fail(internal_error("Interactive rebase did not produce a HEAD target."));
  git_oid result_oid = *result;
  git_reference* branch = nullptr;
  if (int rc = git_reference_lookup(&branch, reopened->get(), t.branch_ref.c_str()); rc < 0)
    return fail(git_failure(kExecuteFailed, path.string(), last_libgit2_error(rc)));
  ReferencePtr owned_branch(branch);
  git_reference* moved = nullptr;
  // The step that publishes the rewrite: until here the old history is still what the rebased
  // branch names.
  if (int rc = git_reference_set_target(&moved, branch, &result_oid, "interactive rebase"); rc < 0)
    return fail(git_failure(kExecuteFailed, path.string(), last_libgit2_error(rc)));
  git_reference_free(moved);
  // Index and files already hold the result: attaching HEAD needs no checkout.
  if (int rc = git_repository_set_head(reopened->get(), t.branch_ref.c_str()); rc < 0)
    return fail(git_failure(kExecuteFailed, path.string(), last_libgit2_error(rc)));
  git_reference* rewrite = nullptr;
  // Possible only now that HEAD has left this branch. Its commits stay reachable through the
  // rebased branch.
  if (int rc = git_branch_lookup(&rewrite, reopened->get(), t.rewrite_branch.c_str(), GIT_BRANCH_LOCAL); rc < 0)
    return fail(git_failure(kExecuteFailed, path.string(), last_libgit2_error(rc)));
  ReferencePtr owned_rewrite(rewrite);
  if (int rc = git_branch_delete(rewrite); rc < 0)
    return fail(git_failure(kExecuteFailed, path.string(), last_libgit2_error(rc)));
  // The pending point is handed over to be completed, and the optional is emptied so that it no
  // longer offers it for cleanup.
  auto pending_value = std::move(*pending);
  pending.reset();
  auto record =
      restore::finalize_restore_point(ctx, reopened->get(), repo_id, std::move(pending_value),
                                      "ostrel interactive rebase checkpoint after", counts, std::move(summary));
  // The rewritten branch is already in place, so an error in recording the restore point is
  // returned without calling recover.
  if (!record.ok()) return record.error();
  return success();
}

}  // namespace

Result<> ensure_interactive_rebase_ready(ServiceContext& ctx, git_repository* repo) {
  return restore::ensure_ready_for_history_change(ctx, repo, "starting an interactive rebase",
                                                  "GIT.REBASE.INTERACTIVE.STATUS_FAILED", "interactive rebase");
}

// Reads only: neither references nor files change. The list must come out as one straight line of
// commits beginning with the selected one, or the request is refused.
Result<gitclient::v1::PreviewInteractiveRebaseResponse> collect_interactive_rebase_preview(
    const ServiceContext& ctx, const std::filesystem::path& path, const std::string& start_commit) {
  auto repo = open_repository_or_fail(path);
  if (!repo) return std::move(repo).error();
  const std::string context = path.string();
  auto selected = peel_commit(repo->get(), start_commit, context);
  if (!selected.ok()) return selected.error();
  CommitPtr selected_owned(*selected);
  auto head = peel_commit(repo->get(), "HEAD", context);
  if (!head.ok()) return head.error();
  CommitPtr head_owned(*head);
  const git_oid* sel_id = git_commit_id(*selected);
  const git_oid* head_id = git_commit_id(*head);
  // libgit2 does not count a commit as its own descendant, so selecting HEAD itself needs this
  // separate test; without it, rewriting just the last commit would be refused.
  if (!git_oid_equal(sel_id, head_id)) {
    int rc = git_graph_descendant_of(repo->get(), head_id, sel_id);
    if (rc < 0) return git_failure(kPreviewFailed, context, last_libgit2_error(rc));
    if (rc == 0)
      return failed_precondition("Interactive rebase only supports commits reachable from the current branch.");
  }
  if (git_commit_parentcount(*selected) >= 2)
    return failed_precondition("Interactive rebase currently supports linear commit ranges only.");
  gitclient::v1::PreviewInteractiveRebaseResponse out;
  std::string range = "HEAD";
  // The range excludes its left end, so starting from the parent keeps the selected commit in. For
  // P, A, B with A selected, P..HEAD lists A and B, and P is the upstream.
  if (git_commit_parentcount(*selected) == 1) {
    const git_oid* parent = git_commit_parent_id(*selected, 0);
    if (!parent) return git_failure(kPreviewFailed, context, last_libgit2_error(-1));
    out.set_upstream(oid_hex(parent));
    range = oid_hex(parent) + "..HEAD";
  } else {
    // A root commit has no parent to name, so this word stands in for an object id and the flag
    // tells callers not to use it as one.
    out.set_upstream("ROOT");
    out.set_uses_root(true);
  }
  // Oldest first, with parents before children even when commit dates are out of order; the plan
  // check and the replay take their commits from this list.
  auto listed = run_git_query_raw(ctx, path, {"rev-list", "--reverse", "--topo-order", range});
  if (!listed.ok()) return internal_error(listed.error().message);
  for (auto line : split_lines(*listed)) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string id(trim_ascii_white_space(line));
    if (id.empty()) continue;
    git_oid oid;
    if (int rc = git_oid_fromstr(&oid, id.c_str()); rc < 0)
      return git_failure(kPreviewFailed, context, last_libgit2_error(rc));
    git_commit* raw = nullptr;
    if (int rc = git_commit_lookup(&raw, repo->get(), &oid); rc < 0)
      return git_failure(kPreviewFailed, context, last_libgit2_error(rc));
    CommitPtr commit(raw);
    // The selected commit was tested above; this catches merges further up the range.
    if (git_commit_parentcount(raw) >= 2)
      return failed_precondition("Interactive rebase currently supports linear commit ranges only.");
    fill_commit(raw, out.add_commits());
  }
  if (out.commits().empty()) return failed_precondition("No commits are available to rewrite from the selected point.");
  if (out.commits(0).commit_id() != oid_hex(sel_id))
    return failed_precondition("Interactive rebase could not build a linear range from the selected commit.");
  return out;
}

Result<RebaseAction> interactive_rebase_action_kind(int32_t wire_value) {
  // The cast below accepts any number, so the range is tested first. Zero, which protobuf gives
  // for an unset enum, is refused here.
  if (wire_value < 1 || wire_value > 5)
    return invalid_argument("Interactive rebase action is required for every commit.");
  return static_cast<RebaseAction>(wire_value);
}

// Counts the whole plan, including leading picks that rewrite_history later leaves as they are.
// Pick, fixup, drop, pick gives two picks, one fixup and one drop.
restore::RebasePlanSummaryRecord build_rebase_plan_summary(const std::vector<InteractiveRebasePlanStep>& plan) {
  restore::RebasePlanSummaryRecord s;
  for (const auto& step : plan) {
    switch (step.action) {
      case RebaseAction::kPick: ++s.pick_count; break;
      case RebaseAction::kSquash: ++s.squash_count; break;
      case RebaseAction::kFixup: ++s.fixup_count; break;
      case RebaseAction::kDrop: ++s.drop_count; break;
      case RebaseAction::kReword: ++s.reword_count; break;
    }
  }
  return s;
}

Result<std::vector<InteractiveRebasePlanStep>> check_interactive_rebase_plan(
    const gitclient::v1::PreviewInteractiveRebaseResponse& preview,
    const google::protobuf::RepeatedPtrField<gitclient::v1::InteractiveRebaseStep>& steps) {
  // Equal sizes, membership and no duplicates together mean each previewed commit is used once.
  // The order is not compared, because reordering is allowed: the order of the steps becomes the
  // replay order.
  if (steps.size() != preview.commits_size())
    return invalid_argument("Interactive rebase plan must include every commit in the preview exactly once.");
  std::set<std::string> seen;
  std::vector<InteractiveRebasePlanStep> plan;
  std::optional<RebaseAction> first_kept;
  for (const auto& step : steps) {
    const gitclient::v1::InteractiveRebaseCommit* found = nullptr;
    for (const auto& c : preview.commits())
      if (c.commit_id() == step.commit_id()) found = &c;
    if (!found) return invalid_argument("Interactive rebase plan includes a commit outside the selected range.");
    if (!seen.insert(step.commit_id()).second)
      return invalid_argument("Interactive rebase plan contains duplicate commits.");
    auto action = interactive_rebase_action_kind(static_cast<int32_t>(step.action()));
    if (!action.ok()) return action.error();
    InteractiveRebasePlanStep p;
    p.commit_id = step.commit_id();
    p.summary = found->summary();
    // Keeps the summary on one line.
    for (char& ch : p.summary)
      if (ch == '\n') ch = ' ';
    p.action = *action;
    if (*action == RebaseAction::kReword) {
      // Only the end is trimmed, so leading indentation in the message survives. A message of
      // nothing but white space is refused.
      std::string message = trim_end(step.new_message());
      if (trim_unicode_white_space(message).empty())
        return invalid_argument("Reword requires a non-empty commit message.");
      p.new_message = message;
    }
    // Drops are passed over because they leave no commit behind. Drop A, squash B makes squash the
    // first kept action and is refused below: B would be folded into the upstream commit, which
    // lies outside the range.
    if (!first_kept && *action != RebaseAction::kDrop) first_kept = *action;
    plan.push_back(std::move(p));
  }
  std::set<std::string> preview_ids;
  for (const auto& c : preview.commits()) preview_ids.insert(c.commit_id());
  if (preview_ids != seen)
    return invalid_argument("Interactive rebase plan is missing one or more commits from the selected range.");
  if (!first_kept) return invalid_argument("Interactive rebase cannot drop every commit in the selected range.");
  if (*first_kept == RebaseAction::kSquash || *first_kept == RebaseAction::kFixup)
    return invalid_argument("The first remaining commit in an interactive rebase must be a pick or reword.");
  return plan;
}

Result<std::string> run_interactive_rebase(ServiceContext& ctx, const std::filesystem::path& path,
                                           std::string_view repo_id,
                                           const gitclient::v1::StartInteractiveRebaseRequest& req) {
  auto repo = open_repository_or_fail(path);
  if (!repo) return std::move(repo).error();
  if (auto st = ensure_interactive_rebase_ready(ctx, repo->get()); !st.ok()) return st.error();
  // The preview is taken anew instead of relying on one the caller saw earlier. If a commit was
  // added to the branch since, the plan no longer matches the list and is refused.
  auto preview = collect_interactive_rebase_preview(ctx, path, req.start_commit());
  if (!preview.ok()) return preview.error();
  auto plan = check_interactive_rebase_plan(*preview, req.steps());
  if (!plan.ok()) return plan.error();
  // Must come before the rewrite, which needs an object id as upstream and would get the word
  // "ROOT".
  if (preview->uses_root()) return failed_precondition("Interactive rebase from the root commit is not supported yet.");
  auto counts = build_rebase_plan_summary(*plan);
  auto summary = restore::build_interactive_rebase_surgery_metadata(*plan, counts);
  if (auto st = rewrite_history(ctx, path, repo_id, preview->upstream(), *plan, counts, std::move(summary)); !st.ok())
    return st.error();
  // Also runs when every commit stayed as it was, since rewrite_history reports that as success
  // too.
  refresh_after_rewrite(ctx, path, repo_id, kExecuteFailed);
  return std::string("Interactive rebase applied");
}

}  // namespace ostrel::git_core::rewrite
