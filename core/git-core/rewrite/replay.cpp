/*
 * Runs rebase, cherry-pick and revert through the git command line, with libgit2 used beforehand
 * to resolve and check what the request names. Both runners take the same path: refuse bad input,
 * prepare a restore point, resolve revisions, begin a RewriteUnderWay, run git, then finalize the
 * restore point on a freshly opened repository and refresh. A refusal or git failure after the
 * prepare step must drop the pending restore point first. Revert and cherry-pick differ by a table
 * of words, the --no-edit flag and the name given to the begun rewrite.
 */
#include "rewrite/replay.h"

#include "base/git_runner.h"
#include "base/libgit2.h"
#include "ostrel/common/text.h"
#include "repo/head_state.h"
#include "restore/begun.h"
#include "restore/restore_point.h"
#include "rewrite/after_change.h"
#include "rewrite/interactive.h"

namespace ostrel::git_core::rewrite {

namespace {

// One row of texts per pick kind. The rows are filled by position and nearly all fields are const
// char*, so two swapped fields still compile: keep the order here and in both rows the same.
struct PickWords {
  const char* command;
  const char* word;
  // Goes into git_failure and also into refresh_after_rewrite after a success.
  const char* code;
  restore::RestorePointOperation operation;
  const char* before_log;
  const char* after_log;
  const char* batch_mainline;
  const char* batch_merge;  // "{}" stands for the commit id
  const char* done_no_commit;
  const char* done;
};

// The rows are static, so the returned reference stays valid after the call. A kind other than
// kRevert gets the cherry-pick row.
const PickWords& words(PickKind kind) {
  static const PickWords revert{
      "revert",
      "revert",
      "GIT.REVERT.FAILED",
      restore::RestorePointOperation::kRevert,
      "ostrel revert checkpoint before",
      "ostrel revert checkpoint after",
      "Batch revert does not take a mainline parent; revert merge commits one at a time.",
      "{} is a merge commit; batch revert does not support merges. Revert it on its own with a mainline parent.",
      "Revert applied without commit",
      "Revert completed"};
  static const PickWords pick{
      "cherry-pick",
      "cherry-pick",
      "GIT.CHERRY_PICK.FAILED",
      restore::RestorePointOperation::kCherryPick,
      "ostrel cherry-pick checkpoint before",
      "ostrel cherry-pick checkpoint after",
      "Batch cherry-pick does not take a mainline parent; cherry-pick merge commits one at a time.",
      "{} is a merge commit; batch cherry-pick does not support merges. Cherry-pick it on its own with a mainline "
      "parent.",
      "Cherry-pick applied without commit",
      "Cherry-pick completed"};
  return kind == PickKind::kRevert ? revert : pick;
}

// Replaces the first "{}" only; a text without one comes back unchanged.
std::string replace_braces(std::string text, const std::string& value) {
  auto at = text.find("{}");
  if (at != std::string::npos) text.replace(at, 2, value);
  return text;
}

// The repeated field wins over the single commit, which counts only when the list holds nothing
// but blanks. With commit "b", the list {" a ", ""} gives {"a"} and the list {" "} gives {"b"}.
// Order and duplicates are kept.
std::vector<std::string> target_list(const std::string& commit,
                                     const google::protobuf::RepeatedPtrField<std::string>& commits) {
  std::vector<std::string> out;
  for (const auto& c : commits) {
    auto t = trim_unicode_white_space(c);
    if (!t.empty()) out.emplace_back(t);
  }
  if (out.empty()) {
    auto t = trim_unicode_white_space(commit);
    if (!t.empty()) out.emplace_back(t);
  }
  return out;
}

}  // namespace

// Parents count from 1, so mainline 0 means none was given. For a commit with 2 parents, 0 is a
// failed precondition, 1 and 2 pass, and 3 is an invalid argument; for an ordinary commit only 0
// passes.
Result<> validate_mainline_for_commit(git_object* object, uint32_t mainline, std::string_view operation) {
  git_object* peeled = nullptr;
  // An object that leads to no commit, such as a blob, has no parents to check and passes; the
  // libgit2 error is cleared so that it is not reported later for something else.
  if (git_object_peel(&peeled, object, GIT_OBJECT_COMMIT) < 0) {
    git_error_clear();
    return success();
  }
  // The owner frees the peeled object; `commit` below is only a view of it.
  ObjectPtr owned(peeled);
  auto* commit = reinterpret_cast<git_commit*>(peeled);
  unsigned parents = git_commit_parentcount(commit);
  std::string id = oid_hex(git_commit_id(commit));
  std::string op(operation);
  // A root commit, with 0 parents, is handled here too.
  if (parents < 2) {
    if (mainline == 0) return success();
    return invalid_argument(id + " is not a merge commit; " + op + " does not take a mainline parent.");
  }
  if (mainline == 0)
    return failed_precondition(id + " is a merge commit with " + std::to_string(parents) +
                               " parents; pick the mainline parent to " + op + " against.");
  if (mainline > parents)
    return invalid_argument("Mainline parent " + std::to_string(mainline) + " does not exist; " + id + " has " +
                            std::to_string(parents) + " parents.");
  return success();
}

Result<std::string> run_rebase(ServiceContext& ctx, const std::filesystem::path& path, std::string_view repo_id,
                               const gitclient::v1::GitRebaseRequest& req) {
  std::string upstream(trim_unicode_white_space(req.upstream()));
  if (upstream.empty()) return invalid_argument("upstream is required");
  if (auto refused = refuse_option_name(upstream, "upstream")) return invalid_argument(*refused);
  Libgit2Error err;
  auto repo = open_repository_or_fail(path);
  if (!repo) return std::move(repo).error();
  // Asked before the restore point is prepared, so a refusal leaves nothing to clean up.
  if (auto st = ensure_interactive_rebase_ready(ctx, repo->get()); !st.ok()) return st.error();
  auto pending = restore::prepare_restore_point(ctx, repo->get(), repo_id, restore::RestorePointOperation::kRebase,
                                                "ostrel rebase checkpoint before");
  if (!pending.ok()) return pending.error();
  auto resolved = repo::commitish_arg_for_repo(repo->get(), upstream, "rebase", &err);
  if (!resolved) {
    restore::cleanup_pending_restore_point(repo->get(), *pending);
    return invalid_argument(libgit2_error_text(err));
  }
  auto under_way = restore::RewriteUnderWay::begin(ctx, repo->get(), repo_id, "rebase",
                                                   {restore::commit_id_of(repo->get(), *resolved)});
  if (!under_way.ok()) {
    restore::cleanup_pending_restore_point(repo->get(), *pending);
    return under_way.error();
  }
  // After "--end-of-options" git reads the argument as a revision even if it starts with a dash.
  if (auto run = run_git_command(ctx, path, {"rebase", "--end-of-options", *resolved}); !run.ok()) {
    restore::cleanup_pending_restore_point(repo->get(), *pending);
    return internal_error(run.error().message);
  }
  // git ran as a separate process and moved refs since `repo` was opened, so the state after is
  // read through a new handle.
  auto reopened = open_repository_or_fail(path);
  if (!reopened) return std::move(reopened).error();
  auto record = restore::finalize_restore_point(ctx, reopened->get(), repo_id, std::move(*pending),
                                                "ostrel rebase checkpoint after", {}, std::nullopt);
  if (!record.ok()) return record.error();
  refresh_after_rewrite(ctx, path, repo_id, "GIT.REBASE.FAILED");
  return std::string("Rebased");
}

Result<> check_pick_request(PickKind kind, const std::string& commit,
                            const google::protobuf::RepeatedPtrField<std::string>& commits, uint32_t mainline) {
  const PickWords& w = words(kind);
  auto targets = target_list(commit, commits);
  if (targets.empty()) return invalid_argument("commit is required");
  // Batch means the repeated field was used, not that there are several targets: commits {"a"}
  // with mainline 1 is refused, while commit "a" with mainline 1 passes.
  bool batch = false;
  for (const auto& c : commits)
    if (!trim_unicode_white_space(c).empty()) batch = true;
  if (mainline != 0 && batch) return invalid_argument(w.batch_mainline);
  return success();
}

Result<std::string> run_pick(ServiceContext& ctx, const std::filesystem::path& path, std::string_view repo_id,
                             PickKind kind, const std::string& commit,
                             const google::protobuf::RepeatedPtrField<std::string>& commits, bool no_commit,
                             uint32_t mainline) {
  const PickWords& w = words(kind);
  // Passing this also guarantees at least one target for the steps below.
  if (auto st = check_pick_request(kind, commit, commits, mainline); !st.ok()) return st.error();
  auto targets = target_list(commit, commits);
  for (const auto& t : targets)
    if (auto refused = refuse_option_name(t, "commit")) return invalid_argument(*refused);
  Libgit2Error err;
  auto repo = open_repository_or_fail(path);
  if (!repo) return std::move(repo).error();
  // Every target is looked at before git runs, so a batch whose third commit is a merge is refused
  // before the first one is applied.
  for (const auto& t : targets) {
    git_object* raw = nullptr;
    if (int rc = git_revparse_single(&raw, repo->get(), t.c_str()); rc < 0)
      return git_failure(w.code, path.string(), last_libgit2_error(rc));
    ObjectPtr object(raw);
    // More than one target can only come from the repeated field, where the mainline is already
    // known to be 0; so only a lone target needs it compared with its parents.
    if (targets.size() == 1) {
      if (auto st = validate_mainline_for_commit(raw, mainline, w.word); !st.ok()) return st.error();
      continue;
    }
    git_object* peeled = nullptr;
    if (git_object_peel(&peeled, raw, GIT_OBJECT_COMMIT) < 0) {
      git_error_clear();
      continue;
    }
    ObjectPtr owned(peeled);
    auto* c = reinterpret_cast<git_commit*>(peeled);
    if (git_commit_parentcount(c) > 1)
      return failed_precondition(replace_braces(w.batch_merge, oid_hex(git_commit_id(c))));
  }
  // Stays empty with no_commit; the later steps test it instead of the flag.
  std::optional<restore::PendingRestorePoint> pending;
  if (!no_commit) {
    auto p = restore::prepare_restore_point(ctx, repo->get(), repo_id, w.operation, w.before_log);
    if (!p.ok()) return p.error();
    pending = std::move(*p);
  }
  // Captures `pending` by reference, so it must not be called once the value has been moved into
  // finalize_restore_point.
  auto drop_pending = [&] {
    if (pending) restore::cleanup_pending_restore_point(repo->get(), *pending);
  };
  std::vector<std::string> args{w.command};
  // Keeps git revert from opening an editor for the message; cherry-pick opens none by default.
  if (kind == PickKind::kRevert) args.emplace_back("--no-edit");
  if (no_commit) args.emplace_back("--no-commit");
  if (mainline != 0) {
    args.emplace_back("-m");
    args.push_back(std::to_string(mainline));
  }
  args.emplace_back("--end-of-options");
  for (const auto& t : targets) {
    auto resolved = repo::commitish_arg_for_repo(repo->get(), t, w.word, &err);
    if (!resolved) {
      drop_pending();
      return git_failure(w.code, path.string(), err);
    }
    args.push_back(*resolved);
  }
  std::vector<std::string> picked;
  // The resolved targets are the last entries of `args`. Reverting two commits without other flags
  // gives 5 entries, so the first target sits at 5 - 2 + 0 = 3, after "revert", "--no-edit" and
  // "--end-of-options".
  for (std::size_t i = 0; i < targets.size(); ++i)
    picked.push_back(restore::commit_id_of(repo->get(), args[args.size() - targets.size() + i]));
  auto under_way = restore::RewriteUnderWay::begin(ctx, repo->get(), repo_id,
                                                   kind == PickKind::kRevert ? "revert" : "cherry_pick", picked);
  if (!under_way.ok()) {
    drop_pending();
    return under_way.error();
  }
  // No abort is run here when git stops, for example on a conflict; the caller gets git's message.
  if (auto run = run_git_command(ctx, path, args); !run.ok()) {
    drop_pending();
    return git_failure(w.code, path.string(), run.error().message);
  }
  if (pending) {
    auto reopened = open_repository_or_fail(path);
    if (!reopened) return std::move(reopened).error();
    auto record = restore::finalize_restore_point(ctx, reopened->get(), repo_id, std::move(*pending), w.after_log, {},
                                                  std::nullopt);
    if (!record.ok()) return record.error();
  }
  // Runs with no_commit too, since git has then still changed the index and the working tree.
  refresh_after_rewrite(ctx, path, repo_id, w.code);
  return std::string(no_commit ? w.done_no_commit : w.done);
}

}  // namespace ostrel::git_core::rewrite
