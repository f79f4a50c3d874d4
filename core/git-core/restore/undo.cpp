/*
 * Undoes or redoes the one saved history operation of a repository and reports its state as a
 * message. apply_latest_restore_point loads the record and sends a reset to
 * apply_reset_restore_point; the other kinds move branch and work tree together. Either way the
 * current branch and HEAD must be what the record expects, and for a reset the status fingerprint
 * too, before anything is moved. After the move the caches are refreshed and the record is saved
 * with its new undone state, so a refused or failed run leaves the saved record as it was. Undoing
 * a mixed reset also installs the saved index and checks the outcome.
 */
#include "restore/undo.h"

#include <spdlog/spdlog.h>

#include "base/git_runner.h"
#include "base/libgit2.h"
#include "history/caches.h"
#include "repo/head_state.h"
#include "restore/restore_point.h"
#include "restore/clean_tree.h"
#include "restore/kept_walk.h"
#include "restore/saved_index.h"
#include "restore/status_walk.h"
#include "restore/work_tree_move.h"
#include "status/invalidate.h"
#include "ostrel/common/parallel.h"

namespace ostrel::git_core::restore {

namespace {

// A branch that cannot be told is none rather than an error, so restore_point_message still
// answers, with undo and redo both off.
std::optional<std::string> current_branch(git_repository* repo) {
  std::string b;
  if (!repo::current_local_branch_ref(repo, &b).ok()) return std::nullopt;
  return b;
}

// In hex, so that it compares directly with the commit ids the record holds as text.
std::optional<std::string> current_head(git_repository* repo) {
  git_oid oid;
  if (!repo::current_head_oid(repo, &oid).ok()) return std::nullopt;
  return oid_hex(oid);
}

// "rebase", "interactive rebase", ...: the kind as messages name it.
std::string kind_label(formats::RestorePointOperation op) {
  switch (op) {
    case formats::RestorePointOperation::kRebase: return "rebase";
    case formats::RestorePointOperation::kInteractiveRebase: return "interactive rebase";
    case formats::RestorePointOperation::kCherryPick: return "cherry-pick";
    case formats::RestorePointOperation::kRevert: return "revert";
    case formats::RestorePointOperation::kReset: return "reset";
    case formats::RestorePointOperation::kMerge: return "merge";
  }
  // Reached only by a value outside the enumerators, such as one cast from a number.
  return "rebase";
}

// The caches that name commits by branch and the status snapshot are stale once a branch moved.
void refresh_after_move(ServiceContext& ctx, const std::filesystem::path& path, std::string_view repo_id,
                        std::string_view code) {
  // By now the branch has moved, so a ref refresh that fails is logged and not returned: an error
  // would tell the caller that the restore had not happened.
  status::invalidate_status(ctx, repo_id);
  if (auto st = history::refresh_repo_ref_state(ctx, path, repo_id, code); !st.ok())
    spdlog::warn("Failed to refresh ref state after checkpoint restore: {}", st.error().message);
}

// Moves the branch from `from` to `to` and installs `index_bytes` as the index: the index first
// under git's lock (written, not yet in place), then the branch with a soft reset, which leaves the
// index alone, then the lock is renamed over the index. Nothing has changed until the reset, and
// a failure after it moves the branch back.
Result<> install_index_and_branch(const ServiceContext& ctx, const std::filesystem::path& path, git_repository* repo,
                                  const std::string& index_bytes, const std::string& from, const std::string& to,
                                  const std::string& code) {
  auto install = IndexInstall::prepare(repo, index_bytes);
  if (!install.ok()) return install.error();
  // A soft reset takes no index lock, so git can run while `install` holds it. On failure the
  // early return drops `install`, and the old index stays in place.
  if (auto run = run_git_command(ctx, path, {"reset", "--soft", to, "--"}); !run.ok())
    return git_failure(code, path.string(), run.error().message);
  auto done = install->commit();
  // The branch has moved but the index has not, so the branch goes back to `from`. Whether or not
  // that works, the caller gets the error of the commit.
  if (!done.ok()) (void)run_git_command(ctx, path, {"reset", "--soft", from, "--"});
  return done;
}

// The saved index, checked entry by entry on a handle of its own: on a large index that costs about
// what parsing it does, so it runs beside git's status walk of the undo.
std::optional<std::string> check_saved_index(const ServiceContext& ctx, const std::filesystem::path& path,
                                             std::string_view repo_id) {
  // The other thread is using the caller's handle, hence a second one. A repository that will not
  // open counts as having no usable copy, which makes the undo refuse before it changes anything.
  auto repo = open_repository(path);
  if (!repo) return std::nullopt;
  return usable_index_copy(ctx, repo->get(), repo_id);
}

// Undoes a mixed reset by putting back the index it replaced. The caller has already matched
// branch, HEAD and `walk` against the reset's result and made sure that both fingerprints are
// present. `saved` is what check_saved_index found, and `walk` is the listing from which the one
// after the move is derived.
Result<gitclient::v1::RebaseCheckpoint> undo_mixed_reset(ServiceContext& ctx, const std::filesystem::path& path,
                                                         std::string_view repo_id, git_repository* repo,
                                                         formats::RestorePointRecord record, const std::string& code,
                                                         std::optional<std::string> saved, const StatusWalk& walk) {
  // A mixed reset rewrote the index; without the index it replaced, a reset back would leave what
  // was staged unstaged.
  if (!saved)
    return failed_precondition(
        "This reset checkpoint no longer holds the staged changes it replaced and cannot be undone safely.");
  // These bytes are needed twice after the move: to tell which paths the two indexes hold
  // differently, and to put the reset result back if the outcome is wrong. So they are read before
  // anything changes.
  auto current = read_index_file(repo);
  if (!current.ok()) return current.error();
  if (!*current)
    return failed_precondition(
        "The current index/worktree no longer matches the saved reset result. Undo is no longer safe.");
  // Runs backwards through the record: a reset that went from A to B has before_commit A and
  // after_commit B, so the branch moves from B to A.
  if (auto st = install_index_and_branch(ctx, path, repo, *saved, record.after_commit, record.before_commit, code);
      !st.ok())
    return st.error();
  refresh_after_move(ctx, path, repo_id, code);
  // Opened afresh, so that nothing read through this handle dates from before the index and the
  // branch were replaced.
  auto reopened = open_repository_or_fail(path);
  if (!reopened) return std::move(reopened).error();
  // Only the index and HEAD moved: git lists again just the paths they hold differently.
  git_oid reset_result;
  // Only the parse is checked here, because apply_reset_restore_point has already checked the
  // length of after_commit: in an undo it is the expected commit.
  if (int rc = git_oid_fromstr(&reset_result, record.after_commit.c_str()); rc < 0)
    return git_failure(code, record.after_commit, last_libgit2_error(rc));
  // Taken before the walk, so that it describes the repository no later than the listing it is
  // kept with.
  const WalkBasis basis = take_walk_basis(reopened->get());
  auto after = status_walk_after_index_change(ctx, reopened->get(), walk, **current, reset_result);
  if (!after.ok()) return after.error();
  // The right commit and index are not enough: the whole status must read as it did before the
  // reset, or the undo counts as failed.
  if (after->fingerprint != *record.before_status_fingerprint) {
    // Put the reset result back, so the failure leaves things as the caller saw them.
    if (auto back = install_index_and_branch(ctx, path, reopened->get(), **current, record.before_commit,
                                             record.after_commit, code);
        !back.ok())
      spdlog::warn("Failed to put back the reset result after an undo error={}", back.error().message);
    // The branch has been moved a second time, so what was refreshed after the first move is stale
    // again.
    refresh_after_move(ctx, path, repo_id, code);
    return failed_precondition("The reset checkpoint restore finished in an unexpected index/worktree state.");
  }
  // Set only once the outcome is proven, so a failed undo can be tried again from the same record.
  record.undone = true;
  save_restore_point_record(ctx, repo_id, record);
  auto message = restore_point_message(ctx, reopened->get(), record, after->fingerprint);
  // Comes last because it moves `after` away, and the message above still reads its fingerprint.
  keep_walk(ctx, repo_id, reopened->get(), basis, std::move(*after));
  return message;
}

}  // namespace

// Turns a record into the message clients get and works out whether undo or redo is possible right
// now. A caller that has just walked the status passes `current_fingerprint` to spare a second
// walk; without it a reset record costs one here. For a record that went from A to B, HEAD at B
// and not undone allows only undo, while HEAD at A and undone allows only redo, given the right
// branch and fingerprint.
gitclient::v1::RebaseCheckpoint restore_point_message(ServiceContext& ctx, git_repository* repo,
                                                      const formats::RestorePointRecord& r,
                                                      const std::optional<std::string>& current_fingerprint) {
  auto branch = current_branch(repo);
  auto head = current_head(repo);
  std::optional<std::string> fingerprint;
  if (r.reset_mode && current_fingerprint) {
    fingerprint = current_fingerprint;
  } else if (r.reset_mode) {
    // A failure is not reported: the fingerprint stays none, which matches no recorded one, so the
    // message offers neither undo nor redo where one was recorded.
    auto fp = restore_point_status_fingerprint(ctx, repo);
    if (fp.ok()) fingerprint = *fp;
  }
  // A record without a fingerprint sets no condition. One that has it needs a known and equal
  // current fingerprint, so not knowing counts as a mismatch.
  auto matches = [&](const std::optional<std::string>& expected) {
    return !expected || (fingerprint && *fingerprint == *expected);
  };
  bool on_branch = branch && *branch == r.branch_ref;
  gitclient::v1::RebaseCheckpoint c;
  c.set_branch_ref(r.branch_ref);
  // The message enum is numbered one above the record's, so 0 in the record is sent as 1. The cast
  // relies on both enums listing the operations in the same order; a new one must go at the same
  // place in each.
  c.set_operation(static_cast<gitclient::v1::RebaseOperationKind>(static_cast<int>(r.operation) + 1));
  c.set_before_commit(r.before_commit);
  c.set_after_commit(r.after_commit);
  c.set_created_at(r.created_at);
  c.set_undone(r.undone);
  // At most one of the two can hold, since they need opposite values of `undone`.
  c.set_can_undo(!r.undone && on_branch && head && *head == r.after_commit && matches(r.after_status_fingerprint));
  c.set_can_redo(r.undone && on_branch && head && *head == r.before_commit && matches(r.before_status_fingerprint));
  c.set_upstream_ref(r.upstream_ref.value_or(""));
  c.set_branch_has_upstream(r.branch_has_upstream);
  c.set_before_commit_reachable_from_upstream(r.before_commit_reachable_from_upstream);
  auto* plan = c.mutable_plan();
  plan->set_pick_count(r.plan.pick_count);
  plan->set_squash_count(r.plan.squash_count);
  plan->set_fixup_count(r.plan.fixup_count);
  plan->set_drop_count(r.plan.drop_count);
  plan->set_reword_count(r.plan.reword_count);
  // Shifted by one like the operation, which leaves the unspecified value for records that have no
  // reset mode.
  c.set_reset_mode(r.reset_mode ? static_cast<gitclient::v1::ResetMode>(static_cast<int>(*r.reset_mode) + 1)
                                : gitclient::v1::RESET_MODE_UNSPECIFIED);
  c.set_surgery_kind(r.surgery_kind.value_or(""));
  c.set_surgery_label(r.surgery_label.value_or(""));
  c.set_primary_commit(r.primary_commit.value_or(""));
  for (const auto& a : r.affected_commits) c.add_affected_commits(a);
  return c;
}

// apply_latest_restore_point calls this for the kinds other than reset. A reset may rightly have
// staged or changed files around it, so its path compares status fingerprints instead.
Result<> ensure_ready_to_restore(ServiceContext& ctx, git_repository* repo) {
  return ensure_ready_for_history_change(ctx, repo, "undoing or redoing a history checkpoint",
                                         "GIT.REBASE.CHECKPOINT.STATUS_FAILED", "history checkpoint restore");
}

// Undoes or redoes a reset. The checks run from cheap to costly, and all those on the starting
// state come before the first change: no operation in progress, a complete record, the right
// branch, the right HEAD, then the status fingerprint. `record` is a copy of the caller's; it is
// changed and saved only after the result has been verified.
Result<gitclient::v1::RebaseCheckpoint> apply_reset_restore_point(ServiceContext& ctx,
                                                                  const std::filesystem::path& path,
                                                                  std::string_view repo_id,
                                                                  formats::RestorePointRecord record, bool undo) {
  const std::string code = undo ? "GIT.REBASE.CHECKPOINT.UNDO_FAILED" : "GIT.REBASE.CHECKPOINT.REDO_FAILED";
  // For a reset from A to B, an undo expects HEAD at B and targets A, and a redo the reverse. Both
  // names refer into `record`, so it must not be moved from while they are in use.
  const std::string& target = undo ? record.before_commit : record.after_commit;
  const std::string& expected = undo ? record.after_commit : record.before_commit;
  auto repo = open_repository_or_fail(path);
  if (!repo) return std::move(repo).error();
  if (git_repository_state(repo->get()) != GIT_REPOSITORY_STATE_NONE)
    return failed_precondition("Finish the current Git operation before undoing or redoing a reset checkpoint.");
  if (!record.reset_mode)
    return failed_precondition("This reset checkpoint is missing reset metadata and cannot be restored safely.");
  // One fingerprint is compared before the move and the other after it, so both must be present in
  // either direction. The references below also rely on this check.
  if (!record.before_status_fingerprint || !record.after_status_fingerprint)
    return failed_precondition("This reset checkpoint is missing status fingerprints and cannot be restored safely.");
  const std::string& target_fp = undo ? *record.before_status_fingerprint : *record.after_status_fingerprint;
  const std::string& expected_fp = undo ? *record.after_status_fingerprint : *record.before_status_fingerprint;
  std::string branch;
  if (auto st = repo::current_local_branch_ref(repo->get(), &branch); !st.ok()) return st.error();
  if (branch != record.branch_ref)
    return failed_precondition(undo ? "Checkout the saved checkpoint branch before undoing this reset checkpoint."
                                    : "Checkout the saved checkpoint branch before redoing this reset checkpoint.");
  git_oid head, expected_oid;
  if (auto st = repo::current_head_oid(repo->get(), &head); !st.ok()) return st.error();
  // git_oid_fromstr reads 40 digits and ignores what follows, so a longer text would pass without
  // the size check. When only the length is wrong rc is not negative, and -1 stands in as the
  // error code.
  if (int rc = git_oid_fromstr(&expected_oid, expected.c_str()); rc < 0 || expected.size() != GIT_OID_HEXSZ)
    return git_failure(code, expected, last_libgit2_error(rc < 0 ? rc : -1));
  if (!git_oid_equal(&head, &expected_oid))
    return failed_precondition(
        undo ? "The current branch no longer matches the saved reset result. Undo is no longer safe."
             : "The current branch no longer matches the saved pre-reset state. Redo is no longer safe.");
  const bool undo_mixed = undo && *record.reset_mode == formats::ResetModeRecord::kMixed;
  // The walk the previous reset, undo or redo ended on, while its record proves it current.
  auto current_walk = [&]() -> Result<StatusWalk> {
    if (auto kept = current_kept_walk(ctx, repo_id, repo->get())) return std::move(*kept);
    return walk_status_fingerprint(ctx, repo->get());
  };
  using Checks = std::pair<std::optional<std::string>, Result<StatusWalk>>;
  // For a mixed undo the saved index is checked beside the status walk, each on its own handle.
  // Otherwise no saved index is needed and the pair holds none in its place. A missing copy is
  // refused later, in undo_mixed_reset.
  auto [saved_index, walk] = undo_mixed
                                 ? run_beside([&] { return check_saved_index(ctx, path, repo_id); }, current_walk)
                                 : Checks{std::nullopt, current_walk()};
  if (!walk.ok()) return walk.error();
  // Guards work done since: an edit or a staged change that alters the status makes the
  // fingerprints differ, and the reset is refused before it can drop that work.
  if (walk->fingerprint != expected_fp)
    return failed_precondition(
        undo ? "The current index/worktree no longer matches the saved reset result. Undo is no longer safe."
             : "The current index/worktree no longer matches the saved pre-reset state. Redo is no longer safe.");
  // `record` is passed as a copy, since `target` and `expected` still refer into this one.
  if (undo_mixed) {
    auto payload = undo_mixed_reset(ctx, path, repo_id, repo->get(), record, code, std::move(saved_index), *walk);
    if (!payload.ok()) return payload.error();
    return payload;
  }
  // The undo of a mixed reset has returned above, so "--mixed" is only chosen for a redo. Soft and
  // hard resets use the same flag in both directions.
  const char* flag = *record.reset_mode == formats::ResetModeRecord::kSoft    ? "--soft"
                     : *record.reset_mode == formats::ResetModeRecord::kMixed ? "--mixed"
                                                                              : "--hard";
  // A hard reset writes files, so only a whole walk vouches for its outcome; the others move the
  // index and HEAD alone, and the index as it was tells which paths can list differently.
  const bool hard = *record.reset_mode == formats::ResetModeRecord::kHard;
  // Stays none for a hard reset and when the index cannot be read or does not exist. That is no
  // error: it only means that the outcome is checked with a whole walk.
  std::optional<std::string> index_before;
  if (!hard) {
    auto bytes = read_index_file(repo->get());
    if (bytes.ok() && *bytes) index_before = std::move(**bytes);
  }
  // git 2.39's reset refuses "--end-of-options"; "--" keeps the commit from being read as a path.
  std::vector<std::string> args{"reset", flag};
  // A mixed reset's own refresh would stat the whole work tree; the entries it leaves without file
  // data are the ones the check below lists again, and git compares their contents.
  if (*record.reset_mode == formats::ResetModeRecord::kMixed) args.push_back("--no-refresh");
  args.insert(args.end(), {target, "--"});
  if (auto run = run_git_command(ctx, path, std::move(args)); !run.ok())
    return git_failure(code, path.string(), run.error().message);
  refresh_after_move(ctx, path, repo_id, code);
  auto reopened = open_repository_or_fail(path);
  if (!reopened) return std::move(reopened).error();
  if (auto st = repo::current_head_oid(reopened->get(), &head); !st.ok()) return st.error();
  // Checked before the walk because it is cheap. From here on a refusal leaves git's reset in
  // place and the saved record unchanged.
  if (oid_hex(head) != target)
    return failed_precondition("The reset checkpoint restore finished in an unexpected branch state.");
  const WalkBasis basis = take_walk_basis(reopened->get());
  // The commit HEAD was on before the reset is `expected_oid`, as checked above; `head` has been
  // read again since and now holds the target.
  auto after = index_before ? status_walk_after_index_change(ctx, reopened->get(), *walk, *index_before, expected_oid)
                            : walk_status_fingerprint(ctx, reopened->get());
  if (!after.ok()) return after.error();
  if (after->fingerprint != target_fp)
    return failed_precondition("The reset checkpoint restore finished in an unexpected index/worktree state.");
  // Assigned rather than toggled: the direction just applied decides the value, whatever the
  // record said before.
  record.undone = undo;
  save_restore_point_record(ctx, repo_id, record);
  auto message = restore_point_message(ctx, reopened->get(), record, after->fingerprint);
  keep_walk(ctx, repo_id, reopened->get(), basis, std::move(*after));
  return message;
}

// Having no record is a success that leaves the checkpoint unset, so callers must test for its
// presence. No fingerprint is passed on, so for a reset this call includes a look at the status.
Result<> latest_restore_point(ServiceContext& ctx, const std::filesystem::path& path, std::string_view repo_id,
                              gitclient::v1::GetLatestRebaseCheckpointResponse* out) {
  auto repo = open_repository_or_fail(path);
  if (!repo) return std::move(repo).error();
  auto record = load_restore_point_record(ctx, repo_id);
  if (record) *out->mutable_checkpoint() = restore_point_message(ctx, repo->get(), *record);
  return success();
}

// Entry for both directions, with `undo` choosing which. `out` is filled only on success.
Result<> apply_latest_restore_point(ServiceContext& ctx, const std::filesystem::path& path, std::string_view repo_id,
                                    bool undo, gitclient::v1::RebaseCheckpointResponse* out) {
  const std::string code = undo ? "GIT.REBASE.CHECKPOINT.UNDO_FAILED" : "GIT.REBASE.CHECKPOINT.REDO_FAILED";
  const char* message = undo ? "History checkpoint undone" : "History checkpoint restored";
  auto repo = open_repository_or_fail(path);
  if (!repo) return std::move(repo).error();
  auto record = load_restore_point_record(ctx, repo_id);
  if (!record) return not_found("No history checkpoint is available.");
  // Branches off before the readiness check and the test of `undone` below: a reset is judged by
  // HEAD and fingerprints instead.
  if (record->operation == formats::RestorePointOperation::kReset) {
    auto payload = apply_reset_restore_point(ctx, path, repo_id, std::move(*record), undo);
    if (!payload.ok()) return payload.error();
    out->set_message(message);
    *out->mutable_checkpoint() = std::move(*payload);
    return success();
  }
  if (auto st = ensure_ready_to_restore(ctx, repo->get()); !st.ok()) return st;
  // An undo needs a record that is not undone and a redo one that is, so equal values mean there
  // is nothing left to do.
  if (record->undone == undo)
    return failed_precondition("The latest " + kind_label(record->operation) +
                               (undo ? " checkpoint is already undone." : " checkpoint is already applied."));
  std::string branch;
  if (auto st = repo::current_local_branch_ref(repo->get(), &branch); !st.ok()) return st;
  if (branch != record->branch_ref)
    return failed_precondition(undo ? "Checkout the saved checkpoint branch before undoing this history checkpoint."
                                    : "Checkout the saved checkpoint branch before redoing this history checkpoint.");
  // With a rebase that took the branch from A to B, an undo expects B and goes to A; a redo
  // expects A and goes to B.
  const std::string& expected = undo ? record->after_commit : record->before_commit;
  const std::string& target = undo ? record->before_commit : record->after_commit;
  git_oid head, parsed;
  if (auto st = repo::current_head_oid(repo->get(), &head); !st.ok()) return st;
  if (int rc = git_oid_fromstr(&parsed, expected.c_str()); rc < 0 || expected.size() != GIT_OID_HEXSZ)
    return git_failure(code, expected, last_libgit2_error(rc < 0 ? rc : -1));
  // Commits made since would be left off the branch by the move, so a HEAD that has gone on is
  // refused.
  if (!git_oid_equal(&head, &parsed))
    return failed_precondition(
        undo ? "The current branch no longer matches the saved checkpoint result. Undo is no longer safe."
             : "The current branch no longer matches the saved pre-checkpoint state. Redo is no longer safe.");
  // Parsed only to validate it; the move below takes the text. A malformed target is thus refused
  // while files and branch are still untouched.
  if (int rc = git_oid_fromstr(&parsed, target.c_str()); rc < 0 || target.size() != GIT_OID_HEXSZ)
    return git_failure(code, target, last_libgit2_error(rc < 0 ? rc : -1));
  // The files move first and refuse to overwrite anything; only then does the branch move.
  if (auto st = move_branch_with_work_tree(ctx, path, repo->get(), record->branch_ref, expected, target,
                                           undo ? "ostrel undo rebase" : "ostrel redo rebase", code);
      !st.ok())
    return st;
  // Reached only after the move succeeded, so a failed one leaves both the caches and the saved
  // record as they were.
  refresh_after_move(ctx, path, repo_id, code);
  record->undone = undo;
  save_restore_point_record(ctx, repo_id, *record);
  out->set_message(message);
  *out->mutable_checkpoint() = restore_point_message(ctx, repo->get(), *record);
  return success();
}

}  // namespace ostrel::git_core::restore
