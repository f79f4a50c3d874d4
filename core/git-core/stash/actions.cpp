/*
 * Changes stashes through two routes: apply, pop and drop call libgit2, while push and branch run
 * the git program. Checks come first and return before anything is touched. Once a change was
 * attempted, the cached status of repo_id is invalidated before the outcome is looked at, because
 * a failed attempt may already have altered the index or the working tree. Branching also
 * refreshes the ref state, and only after git succeeded.
 */
#include "stash/actions.h"

#include <optional>
#include <vector>

#include "base/git_runner.h"
#include "base/libgit2.h"
#include "history/caches.h"
#include "ostrel/common/text.h"
#include "refs/branch_changes.h"
#include "restore/begun.h"
#include "status/engine.h"
#include "status/invalidate.h"
#include "stash/list.h"

namespace ostrel::git_core::stash {

namespace {

constexpr char kNothingToStash[] = "No local changes to stash.";

// The result code is dropped, so a repository that does not open and one without a stash both give
// nothing; create_stash only compares two of these values.
std::optional<std::string> stash_tip(const std::filesystem::path& path) {
  std::optional<std::string> id;
  (void)current_stash_oid(path, id);
  return id;
}

}  // namespace

Result<bool> has_stashable_changes(ServiceContext& ctx, git_repository* repo, bool include_untracked) {
  git_status_options opts = GIT_STATUS_OPTIONS_INIT;
  // The bits decided here are cleared before the chosen ones are set, so the outcome does not
  // depend on the initializer's defaults. Submodules are excluded in both cases: a change inside
  // one alone does not count as stashable.
  opts.flags &= ~static_cast<unsigned>(GIT_STATUS_OPT_INCLUDE_UNTRACKED | GIT_STATUS_OPT_INCLUDE_UNMODIFIED |
                                       GIT_STATUS_OPT_EXCLUDE_SUBMODULES | GIT_STATUS_OPT_RECURSE_UNTRACKED_DIRS |
                                       GIT_STATUS_OPT_INCLUDE_IGNORED);
  opts.flags |= include_untracked ? (GIT_STATUS_OPT_INCLUDE_UNTRACKED | GIT_STATUS_OPT_EXCLUDE_SUBMODULES |
                                     GIT_STATUS_OPT_RECURSE_UNTRACKED_DIRS)
                                  : GIT_STATUS_OPT_EXCLUDE_SUBMODULES;
  return status::has_meaningful_status_entries(ctx, repo, opts);
}

Result<std::string> create_stash(ServiceContext& ctx, const std::filesystem::path& path, std::string_view repo_id,
                                 std::string_view message, bool include_untracked) {
  std::string text(trim_unicode_white_space(message));
  std::string answer = text.empty() ? "Stash created successfully" : "Stash created: " + text;
  auto repo = open_repository_or_fail(path);
  if (!repo) return std::move(repo).error();
  auto changes = has_stashable_changes(ctx, repo->get(), include_untracked);
  if (!changes) return git_failure("GIT.STASH.CREATE_FAILED", path.string(), changes.error().message);
  if (!*changes) return failed_precondition(kNothingToStash);
  // Must be read before git runs: a push moves refs/stash to a new commit, so an equal value
  // afterwards, the same id or nothing both times, means nothing was saved.
  auto before = stash_tip(path);
  std::vector<std::string> args{"stash", "push"};
  if (include_untracked) args.push_back("--include-untracked");
  // A message of blanks was trimmed to empty; -m is then left out and git writes its own default
  // message.
  if (!text.empty()) {
    args.push_back("-m");
    args.push_back(text);
  }
  // No caller path reaches git here, and git's own clean of the stashed untracked files uses a
  // magic pathspec that literal pathspecs would turn into a file name.
  GitRun run;
  run.args = std::move(args);
  run.cwd = path;
  run.literal_pathspecs = false;
  auto result = run_git(ctx, run);
  status::invalidate_status(ctx, repo_id);
  if (!result.ok()) return git_failure("GIT.STASH.CREATE_FAILED", path.string(), result.error);
  if (stash_tip(path) == before) return failed_precondition(kNothingToStash);
  return answer;
}

Result<std::string> act_on_stash(ServiceContext& ctx, const std::filesystem::path& path, std::string_view repo_id,
                                 StashAction action, uint32_t index) {
  auto repo = open_repository_or_fail(path);
  if (!repo) return std::move(repo).error();
  // The default flags lack GIT_STASH_APPLY_REINSTATE_INDEX, so apply and pop do not try to bring
  // back the stashed index state.
  git_stash_apply_options opts = GIT_STASH_APPLY_OPTIONS_INIT;
  int rc = 0;
  const char* code = "";
  const char* answer = "";
  switch (action) {
    case StashAction::kApply:
      rc = git_stash_apply(repo->get(), index, &opts);
      code = "GIT.STASH.APPLY_FAILED";
      answer = "Stash applied successfully";
      break;
    case StashAction::kPop: {
      // The id is resolved while the entry still exists: a successful pop drops it, and
      // "stash@{0}" would then name the next stash or none. If begin fails, the return comes
      // before the pop; otherwise under_way stays alive until the pop has finished.
      std::string stash = restore::commit_id_of(repo->get(), "stash@{" + std::to_string(index) + "}");
      auto under_way = restore::RewriteUnderWay::begin(ctx, repo->get(), repo_id, "stash_pop", {stash});
      if (!under_way.ok()) return under_way.error();
      rc = git_stash_pop(repo->get(), index, &opts);
      code = "GIT.STASH.POP_FAILED";
      answer = "Stash popped successfully";
      break;
    }
    case StashAction::kDrop:
      rc = git_stash_drop(repo->get(), index);
      code = "GIT.STASH.DROP_FAILED";
      answer = "Stash dropped successfully";
      break;
  }
  // libgit2 keeps only the latest error per thread, so it is copied before the invalidation can
  // make further calls.
  Libgit2Error failure = rc < 0 ? last_libgit2_error(rc) : Libgit2Error{};
  status::invalidate_status(ctx, repo_id);
  if (rc < 0) return git_failure(code, path.string(), failure);
  return std::string(answer);
}

Result<std::string> branch_from_stash(ServiceContext& ctx, const std::filesystem::path& path, std::string_view repo_id,
                                      std::string_view name, uint32_t index) {
  std::string branch = refs::normalize_local_branch_name(name);
  if (branch.empty()) return invalid_argument("Branch name is required.");
  if (auto refused = refuse_option_name(branch, "Branch name")) return invalid_argument(*refused);
  if (auto refused = refuse_branch_name(branch)) return invalid_argument(*refused);
  auto repo = open_repository_or_fail(path);
  if (!repo) return std::move(repo).error();
  git_reference* existing = nullptr;
  // A taken name gets its own kAlreadyExists error in place of a general git failure. Any lookup
  // error is treated as a free name, which leaves the final decision to git.
  if (git_branch_lookup(&existing, repo->get(), branch.c_str(), GIT_BRANCH_LOCAL) == 0) {
    git_reference_free(existing);
    return Error{ErrorCode::kAlreadyExists, "A local branch named \"" + bounded_quote(branch) + "\" already exists."};
  }
  git_error_clear();
  // Index 2 becomes "stash@{2}". git starts the branch at the commit the stash was made on,
  // applies the stash there and drops it if that succeeds.
  auto run = run_git_command(ctx, path, {"stash", "branch", branch, "stash@{" + std::to_string(index) + "}"});
  status::invalidate_status(ctx, repo_id);
  if (!run) return git_failure("GIT.STASH.BRANCH_FAILED", path.string(), run.error().message);
  // The branch already exists at this point, so an error from here means that the refresh failed,
  // not the branching.
  if (auto refreshed = history::refresh_repo_ref_state(ctx, path, repo_id, "GIT.STASH.BRANCH_FAILED"); !refreshed)
    return std::move(refreshed).error();
  return "Created branch \"" + bounded_quote(branch) + "\" from stash.";
}

}  // namespace ostrel::git_core::stash
