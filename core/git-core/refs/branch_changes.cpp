/*
 * Changes local branches in a fixed order: clean up the names, refuse bad ones, open the
 * repository, check that what is named exists where needed, then make the change. Creating,
 * deleting and upstream changes run the git command, while renaming goes through libgit2. Bad
 * input comes back as an invalid argument, and failures of git or libgit2 mostly as a git failure
 * under the operation's own code. After a change the repository's cached ref state is refreshed or
 * dropped, so that later reads see it.
 */
#include "refs/branch_changes.h"

#include "repo/head_state.h"
#include "history/caches.h"
#include "base/libgit2.h"
#include "base/git_runner.h"
#include "base/text.h"
#include "ostrel/common/text.h"

namespace ostrel::git_core::refs {
namespace {

// With "refs/heads/", the text " refs/heads/refs/heads/x " gives "x". The prefix must not be
// empty, or the loop would never end. The result is copied because the view points into the local
// string.
std::string strip_prefixes(std::string_view text, std::string_view prefix) {
  std::string t = std::string(trim_unicode_white_space(text));
  std::string_view v = t;
  while (v.starts_with(prefix)) v.remove_prefix(prefix.size());
  return std::string(v);
}

Result<> invalid(std::string message) { return Error{ErrorCode::kInvalidArgument, std::move(message)}; }

}  // namespace

std::string normalize_local_branch_name(std::string_view text) { return strip_prefixes(text, "refs/heads/"); }
std::string normalize_remote_branch_name(std::string_view text) { return strip_prefixes(text, "refs/remotes/"); }

Result<> create_branch(ServiceContext& ctx, const std::filesystem::path& path, std::string_view repo_id,
                       std::string_view name, std::string_view start_point) {
  const std::string code = "GIT.BRANCH.CREATE_FAILED";
  // Only trimmed, not normalized as in the other three functions: a leading "refs/heads/" stays
  // part of the name.
  std::string n = std::string(trim_unicode_white_space(name)),
              start = std::string(trim_unicode_white_space(start_point));
  if (n.empty()) return invalid("Branch name is required.");
  if (auto refusal = refuse_option_name(n, "Branch name")) return invalid(*refusal);
  // A name git refuses fails as git's refusal would, before git or libgit2 can cut or take it.
  if (auto refusal = refuse_branch_name(n)) return git_failure(code, path.string(), *refusal);
  // The start point goes to libgit2 as a C string, which ends at the first NUL: "main\0x" would be
  // resolved as "main".
  if (start.find('\0') != std::string::npos)
    return invalid("'" + git::escaped_name(start) + "' is not a valid start point");
  Libgit2Error err;
  auto repo = open_repository_or_fail(path);
  if (!repo) return std::move(repo).error();
  // After --end-of-options git takes the words as operands, even those that begin with a dash.
  std::vector<std::string> args{"branch", "--end-of-options", n};
  if (!start.empty()) {
    git_object* obj = nullptr;
    // Resolved only to learn whether it exists, so an unknown start point fails before git runs;
    // the object is freed at once.
    if (int rc = git_revparse_single(&obj, repo->get(), start.c_str()); rc < 0)
      return git_failure(code, path.string(), last_libgit2_error(rc));
    git_object_free(obj);
    auto arg = repo::commitish_arg_for_repo(repo->get(), start, "create branch", &err);
    if (!arg) return git_failure(code, path.string(), err);
    // The start point must follow the name in git's argument order. Without one, git starts the
    // branch at HEAD.
    args.push_back(*arg);
  }
  if (auto run = run_git_command(ctx, path, args); !run) return git_failure(code, path.string(), run.error().message);
  // The branch exists by now: an error from the refresh becomes this call's result, but the branch
  // stays.
  return history::refresh_repo_ref_state(ctx, path, repo_id, code);
}

Result<> delete_branch(ServiceContext& ctx, const std::filesystem::path& path, std::string_view repo_id,
                       std::string_view name, bool force) {
  const std::string code = "GIT.BRANCH.DELETE_FAILED";
  std::string n = normalize_local_branch_name(name);
  if (n.empty()) return invalid("Branch name is required.");
  if (auto refusal = refuse_option_name(n, "Branch name")) return invalid(*refusal);
  if (auto refusal = refuse_existing_branch_name(n)) return invalid(*refusal);
  auto repo = open_repository_or_fail(path);
  if (!repo) return std::move(repo).error();
  git_reference* head = nullptr;
  // An unborn or unreadable HEAD does not stop the deletion; the check is skipped and the leftover
  // libgit2 error cleared below.
  if (git_repository_head(&head, repo->get()) == 0) {
    ReferencePtr owned(head);
    if (n == git_reference_shorthand(head))
      return Error{ErrorCode::kFailedPrecondition, "Cannot delete the currently checked out branch.",
                   ErrorReason::kBranchInUse};
  }
  git_error_clear();
  std::vector<std::string> args;
  if (force) {
    // -D deletes even a branch that is not merged, while -d below lets git refuse it. The look-up
    // for existence is made only on the unforced path; here git itself reports a missing branch.
    args = {"branch", "-D", "--end-of-options", n};
  } else {
    git_reference* branch = nullptr;
    if (int rc = git_branch_lookup(&branch, repo->get(), n.c_str(), GIT_BRANCH_LOCAL); rc < 0)
      return git_failure(code, path.string(), last_libgit2_error(rc));
    git_reference_free(branch);
    args = {"branch", "-d", "--end-of-options", n};
  }
  if (auto run = run_git_command(ctx, path, args); !run) return git_failure(code, path.string(), run.error().message);
  return history::refresh_repo_ref_state(ctx, path, repo_id, code);
}

Result<> rename_branch(ServiceContext& ctx, const std::filesystem::path& path, std::string_view repo_id,
                       std::string_view name, std::string_view new_name) {
  const std::string code = "GIT.BRANCH.RENAME_FAILED";
  std::string from = normalize_local_branch_name(name), to = normalize_local_branch_name(new_name);
  if (from.empty() || to.empty()) return invalid("Both branch names are required.");
  if (auto refusal = refuse_existing_branch_name(from)) return invalid(*refusal);
  // Compared after normalizing, so "refs/heads/a" to "a" also ends here. The repository is not
  // opened, hence the branch's existence is not checked.
  if (from == to) return success();
  if (auto refusal = refuse_option_name(to, "Branch name")) return invalid(*refusal);
  if (auto refusal = refuse_branch_name(to)) return git_failure(code, path.string(), *refusal);
  auto repo = open_repository_or_fail(path);
  if (!repo) return std::move(repo).error();
  git_reference* branch = nullptr;
  if (int rc = git_branch_lookup(&branch, repo->get(), from.c_str(), GIT_BRANCH_LOCAL); rc < 0)
    return git_failure(code, path.string(), last_libgit2_error(rc));
  ReferencePtr owned(branch);
  git_reference* moved = nullptr;
  // The 0 means no force: if a branch of the new name exists, the move fails instead of
  // overwriting it.
  if (int rc = git_branch_move(&moved, branch, to.c_str(), 0); rc < 0)
    return git_failure(code, path.string(), last_libgit2_error(rc));
  // The move returns a second reference for the new name, which is freed here; the old one is
  // released by its owner above.
  git_reference_free(moved);
  return history::refresh_repo_ref_state(ctx, path, repo_id, code);
}

Result<> set_branch_upstream(ServiceContext& ctx, const std::filesystem::path& path, std::string_view repo_id,
                             std::string_view name, std::string_view upstream, bool unset) {
  const std::string code = "GIT.BRANCH.SET_UPSTREAM_FAILED";
  std::string n = normalize_local_branch_name(name), up = normalize_remote_branch_name(upstream);
  if (n.empty()) return invalid("Branch name is required.");
  // When unsetting, the upstream text is ignored, so it may be empty.
  if (!unset && up.empty()) return invalid("Upstream branch is required.");
  if (auto refusal = refuse_option_name(n, "Branch name")) return invalid(*refusal);
  if (auto refusal = refuse_existing_branch_name(n)) return invalid(*refusal);
  if (!unset && !git::is_valid_refname("refs/remotes/" + up))
    return invalid("'" + git::escaped_name(up) + "' is not a valid upstream branch");
  auto repo = open_repository_or_fail(path);
  if (!repo) return std::move(repo).error();
  git_reference* branch = nullptr;
  if (int rc = git_branch_lookup(&branch, repo->get(), n.c_str(), GIT_BRANCH_LOCAL); rc < 0)
    return git_failure(code, path.string(), last_libgit2_error(rc));
  git_reference_free(branch);
  std::vector<std::string> args;
  if (unset) {
    args = {"branch", "--unset-upstream", "--end-of-options", n};
  } else {
    // The upstream must already exist here as a remote-tracking reference: "origin/main" is looked
    // up as refs/remotes/origin/main, without asking the remote.
    std::string full = "refs/remotes/" + up;
    git_reference* ref = nullptr;
    if (int rc = git_reference_lookup(&ref, repo->get(), full.c_str()); rc < 0)
      return git_failure(code, path.string(), last_libgit2_error(rc));
    git_reference_free(ref);
    // The upstream is the value of --set-upstream-to and so has to stand before --end-of-options;
    // only the branch is an operand.
    args = {"branch", "--set-upstream-to", up, "--end-of-options", n};
  }
  if (auto run = run_git_command(ctx, path, args); !run) return git_failure(code, path.string(), run.error().message);
  // Setting an upstream changes configuration and moves no reference, so the caches are dropped
  // without the refresh the other operations do.
  history::invalidate_repo_ref_caches(ctx, repo_id);
  return success();
}

}  // namespace ostrel::git_core::refs
