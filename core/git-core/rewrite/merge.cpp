#include "rewrite/merge.h"

#include "base/git_runner.h"
#include "base/libgit2.h"
#include "repo/head_state.h"
#include "restore/begun.h"
#include "restore/restore_point.h"
#include "rewrite/after_change.h"

namespace ostrel::git_core::rewrite {

namespace {

std::string head_text(git_repository* repo) {
  git_oid oid;
  if (!repo::current_head_oid(repo, &oid).ok()) return {};
  return oid_hex(oid);
}

// A merge is in progress: the state says so, or MERGE_HEAD resolves while the state is clean or bisect.
bool merge_in_progress(git_repository* repo) {
  int state = git_repository_state(repo);
  if (state == GIT_REPOSITORY_STATE_MERGE) return true;
  if (state != GIT_REPOSITORY_STATE_NONE && state != GIT_REPOSITORY_STATE_BISECT) return false;
  git_oid oid;
  if (git_reference_name_to_id(&oid, repo, "MERGE_HEAD") == 0) return true;
  git_error_clear();
  return false;
}

// git names a merge after the name it was given ("Merge branch 'refs/heads/x'" for the full
// name, "Merge commit 'refs/tags/v1^{commit}'" for a peeled tag), so a branch, a remote-tracking
// branch or a tag goes by its short name when that name leads to the same reference.
std::string merge_name(git_repository* repo, const std::string& source) {
  std::string_view shorter;
  for (std::string_view prefix : {"refs/heads/", "refs/remotes/", "refs/tags/"})
    if (source.starts_with(prefix)) shorter = std::string_view(source).substr(prefix.size());
  if (shorter.empty()) return source;
  git_reference* raw = nullptr;
  if (git_reference_dwim(&raw, repo, std::string(shorter).c_str()) != 0) {
    git_error_clear();
    return source;
  }
  ReferencePtr found(raw);
  return source == git_reference_name(found.get()) ? std::string(shorter) : source;
}

}  // namespace

Result<std::string> run_merge(ServiceContext& ctx, const std::filesystem::path& path, std::string_view repo_id,
                              const gitclient::v1::GitMergeRequest& req) {
  if (auto refused = refuse_option_name(req.source(), "source")) return invalid_argument(*refused);
  Libgit2Error err;
  auto repo = open_repository(path, &err);
  if (!repo) return internal_error("Failed to open repo: " + libgit2_error_text(err));
  std::string before = head_text(repo->get());
  auto pending = restore::prepare_restore_point(ctx, repo->get(), repo_id, restore::RestorePointOperation::kMerge,
                                                "ostrel merge checkpoint before");
  if (!pending.ok()) return pending.error();
  auto source = repo::commitish_arg_for_repo(repo->get(), req.source(), "merge", &err);
  if (!source) {
    restore::cleanup_pending_restore_point(repo->get(), *pending);
    return invalid_argument(libgit2_error_text(err));
  }
  std::vector<std::string> merge_args{"merge"};
  if (req.ff_only()) merge_args.push_back("--ff-only");
  // A tag was checked to lead to a commit; git peels it itself and names the merge after the tag.
  const std::string& merged = source->ends_with("^{commit}") ? req.source() : *source;
  merge_args.insert(merge_args.end(), {"--end-of-options", merge_name(repo->get(), merged)});
  auto under_way = restore::RewriteUnderWay::begin(ctx, repo->get(), repo_id, "merge",
                                                   {restore::commit_id_of(repo->get(), *source)});
  if (!under_way.ok()) {
    restore::cleanup_pending_restore_point(repo->get(), *pending);
    return under_way.error();
  }
  auto run = run_git_command(ctx, path, std::move(merge_args));
  if (!run.ok()) {
    auto again = open_repository(path, &err);
    restore::cleanup_pending_restore_point(repo->get(), *pending);
    if (again && merge_in_progress(again->get())) {
      refresh_after_rewrite(ctx, path, repo_id, "GIT.MERGE.FAILED");
      return failed_precondition("Merge has conflicts and requires resolution.");
    }
    if (req.ff_only()) return failed_precondition(run.error().message);
    return internal_error(run.error().message);
  }
  auto reopened = open_repository_or_fail(path);
  if (!reopened) return std::move(reopened).error();
  std::string after = head_text(reopened->get());
  auto record = restore::finalize_restore_point(ctx, reopened->get(), repo_id, std::move(*pending),
                                                "ostrel merge checkpoint after", {}, std::nullopt);
  if (!record.ok()) return record.error();
  if (before != after) refresh_after_rewrite(ctx, path, repo_id, "GIT.MERGE.FAILED");
  schedule_environment_health_check(ctx, req.enable_hooks(), path, repo_id, before, after);
  if (req.submodule_autopilot()) post_operation_submodule_sync(ctx, path, repo_id);
  return std::string("Merged");
}

}  // namespace ostrel::git_core::rewrite
