#include "rewrite/reset.h"

#include "base/git_runner.h"
#include "base/libgit2.h"
#include "ostrel/common/text.h"
#include "repo/head_state.h"
#include "restore/begun.h"
#include "restore/kept_walk.h"
#include "restore/restore_point.h"
#include "restore/saved_index.h"
#include "restore/status_walk.h"
#include "rewrite/after_change.h"
#include "status/engine.h"
#include "status/fingerprint.h"

namespace ostrel::git_core::rewrite {
namespace {

// Whether a hard reset to `target` loses bytes that no commit holds.
bool hard_reset_discards(git_object* target, const std::vector<gitclient::v1::FileChange>& changes) {
  git_object* peeled = nullptr;
  if (git_object_peel(&peeled, target, GIT_OBJECT_TREE) < 0) {
    git_error_clear();
    return true;  // unknown: take no chances with the restore point
  }
  ObjectPtr tree(peeled);
  for (const auto& c : changes) {
    if (c.tracked()) return true;
    git_tree_entry* entry = nullptr;
    if (git_tree_entry_bypath(&entry, reinterpret_cast<git_tree*>(tree.get()), c.path().raw().c_str()) == 0) {
      git_tree_entry_free(entry);
      return true;
    }
  }
  git_error_clear();
  return false;
}

}  // namespace

Result<std::string> run_reset(ServiceContext& ctx, const std::filesystem::path& path, std::string_view repo_id,
                              const std::string& target_text, int mode) {
  std::string target(trim_unicode_white_space(target_text));
  if (target.empty()) return invalid_argument("target is required");
  if (auto refused = refuse_option_name(target, "target")) return invalid_argument(*refused);
  if (mode < 0 || mode > 3 || mode == 0) mode = 2;
  const char* flag = mode == 1 ? "--soft" : mode == 3 ? "--hard" : "--mixed";
  auto recorded = mode == 1   ? restore::ResetModeRecord::kSoft
                  : mode == 3 ? restore::ResetModeRecord::kHard
                              : restore::ResetModeRecord::kMixed;
  const char* reply = mode == 1 ? "Soft reset completed" : mode == 3 ? "Hard reset completed" : "Reset completed";
  const std::string code = "GIT.RESET.FAILED";

  Libgit2Error err;
  auto repo = open_repository_or_fail(path);
  if (!repo) return std::move(repo).error();
  git_object* raw = nullptr;
  if (int rc = git_revparse_single(&raw, repo->get(), target.c_str()); rc < 0)
    return git_failure(code, path.string(), last_libgit2_error(rc));
  ObjectPtr target_object(raw);
  // A soft or mixed reset moves only HEAD and the index: the status before, with its listing and
  // the index as it was, tells which paths can list differently after it. A hard reset needs the
  // changes themselves.
  std::optional<restore::StatusWalk> walk;
  std::optional<std::string> index_before;
  git_oid head_before;
  std::vector<gitclient::v1::FileChange> changes;
  std::string before_fp;
  if (mode != 3) {
    std::string branch;
    if (auto st = repo::current_local_branch_ref(repo->get(), &branch); !st.ok()) return st.error();
    if (auto st = repo::current_head_oid(repo->get(), &head_before); !st.ok()) return st.error();
    auto bytes = restore::read_index_file(repo->get());
    if (bytes.ok() && *bytes) index_before = std::move(**bytes);
    auto kept = restore::current_kept_walk(ctx, repo_id, repo->get());
    auto taken =
        kept ? Result<restore::StatusWalk>(std::move(*kept)) : restore::walk_status_fingerprint(ctx, repo->get());
    if (!taken.ok()) return git_failure(code, path.string(), taken.error().message);
    before_fp = taken->fingerprint;
    walk = std::move(*taken);
  } else {
    auto listed = status::collect_status_changes(ctx, repo->get());
    if (!listed.ok()) return git_failure(code, path.string(), listed.error().message);
    changes = std::move(*listed);
    std::string branch;
    if (auto st = repo::current_local_branch_ref(repo->get(), &branch); !st.ok()) return st.error();
    before_fp = status::build_status_fingerprint(branch, changes);
  }

  // A hard reset discards what no commit holds: a tracked change, or an untracked file that the
  // target tracks. No restore point can bring those back, so none is taken and the previous one
  // stays; untracked files the reset leaves alone never stand in the way.
  std::optional<restore::PendingRestorePoint> pending;
  if (mode != 3 || !hard_reset_discards(target_object.get(), changes)) {
    auto p = restore::prepare_restore_point(ctx, repo->get(), repo_id, restore::RestorePointOperation::kReset,
                                            "ostrel reset checkpoint before");
    if (!p.ok()) return p.error();
    p->before_status_fingerprint = before_fp;
    p->reset_mode = recorded;
    pending = std::move(*p);
    // A mixed reset rewrites the index from the target: what was staged exists only in the
    // index, so the restore point keeps a copy for its undo.
    if (mode == 2) {
      if (auto kept = restore::save_index_copy(ctx, repo->get(), repo_id); !kept.ok()) {
        restore::cleanup_pending_restore_point(repo->get(), *pending);
        return kept.error();
      }
    }
  }
  auto drop_pending = [&] {
    if (!pending) return;
    restore::cleanup_pending_restore_point(repo->get(), *pending);
    restore::drop_pending_index_copy(ctx, repo_id);
  };
  auto resolved = repo::commitish_arg_for_repo(repo->get(), target, "reset", &err);
  if (!resolved) {
    drop_pending();
    return git_failure(code, path.string(), err);
  }
  // A hard reset writes files, and overwrites the changed ones: their bytes are kept for the
  // undo of a reset that never finished.
  std::optional<restore::RewriteUnderWay> under_way;
  if (mode == 3) {
    std::vector<std::string> changed;
    for (const auto& c : changes) {
      changed.push_back(c.path().raw());
      if (!c.from_path().raw().empty()) changed.push_back(c.from_path().raw());
    }
    auto begun = restore::RewriteUnderWay::begin(ctx, repo->get(), repo_id, "reset",
                                                 {restore::commit_id_of(repo->get(), *resolved)}, changed);
    if (!begun.ok()) {
      drop_pending();
      return begun.error();
    }
    under_way.emplace(std::move(*begun));
  }
  // git 2.39's reset refuses "--end-of-options"; "--" keeps a target that is also a path a revision.
  if (auto run = run_git_command(ctx, path, {"reset", flag, *resolved, "--"}); !run.ok()) {
    drop_pending();
    return git_failure(code, path.string(), run.error().message);
  }
  if (pending) {
    auto reopened = open_repository_or_fail(path);
    if (!reopened) return std::move(reopened).error();
    std::optional<restore::WalkBasis> basis;
    std::optional<restore::StatusWalk> after;
    if (walk && index_before) {
      basis = restore::take_walk_basis(reopened->get());
      auto listed = restore::status_walk_after_index_change(ctx, reopened->get(), *walk, *index_before, head_before);
      if (!listed.ok()) {
        restore::drop_pending_index_copy(ctx, repo_id);
        return listed.error();
      }
      pending->after_status_fingerprint = listed->fingerprint;
      after = std::move(*listed);
    }
    auto record = restore::finalize_restore_point(ctx, reopened->get(), repo_id, std::move(*pending),
                                                  "ostrel reset checkpoint after", {}, std::nullopt);
    if (!record.ok() || !*record) restore::drop_pending_index_copy(ctx, repo_id);
    if (!record.ok()) return record.error();
    if (*record && mode == 2)
      if (auto kept = restore::keep_pending_index_copy(ctx, repo_id); !kept.ok()) return kept.error();
    // The undo that may follow starts from this walk while nothing has changed since.
    if (*record && after) restore::keep_walk(ctx, repo_id, reopened->get(), *basis, std::move(*after));
  }
  refresh_after_rewrite(ctx, path, repo_id, code);
  return std::string(reply);
}

}  // namespace ostrel::git_core::rewrite
