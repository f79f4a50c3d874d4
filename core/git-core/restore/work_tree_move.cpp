#include "restore/work_tree_move.h"

#include "base/git_runner.h"
#include "base/libgit2.h"

namespace ostrel::git_core::restore {

Result<> carry_work_tree(const ServiceContext& ctx, const std::filesystem::path& repo_path, const std::string& to,
                         std::string_view reflog_text) {
  // A checkout rather than `read-tree -u -m`: read-tree drops the index's tree cache first, so on
  // a large tree it reads every tree of both commits, where the checkout passes over the folders
  // both share; and read-tree overwrites ignored files in the way, which the checkout refuses to.
  // It refreshes the index's file data itself, so clean files are never "not uptodate". The
  // target is a full object id followed by "--": never an option, a branch name or a path.
  GitRun move;
  move.args = {"-c",
               "core.hooksPath=/dev/null",
               "checkout",
               "-q",
               "--no-overwrite-ignore",
               "--no-recurse-submodules",
               "--detach",
               to,
               "--"};
  move.cwd = repo_path;
  move.env = {{"GIT_REFLOG_ACTION", std::string(reflog_text)}};
  GitResult r = run_git(ctx, move);
  if (r.ok()) return success();
  if (!r.started) return internal_error(r.error);
  return failed_precondition(r.error);
}

Result<> move_branch_with_work_tree(const ServiceContext& ctx, const std::filesystem::path& repo_path,
                                    git_repository* repo, const std::string& branch_ref, const std::string& from,
                                    const std::string& to, std::string_view reflog_text,
                                    std::string_view failure_code) {
  git_oid target;
  if (int rc = git_oid_fromstr(&target, to.c_str()); rc < 0)
    return git_failure(failure_code, to, last_libgit2_error(rc));
  git_reference* ref = nullptr;
  if (int rc = git_reference_lookup(&ref, repo, branch_ref.c_str()); rc < 0)
    return git_failure(failure_code, branch_ref, last_libgit2_error(rc));
  ReferencePtr owned(ref);
  if (auto st = carry_work_tree(ctx, repo_path, to, reflog_text); !st.ok()) return st;
  std::string log(reflog_text);
  auto attach = [&] { return git_repository_set_head(repo, branch_ref.c_str()); };
  git_reference* moved = nullptr;
  if (int rc = git_reference_set_target(&moved, ref, &target, log.c_str()); rc < 0) {
    Error e = git_failure(failure_code, branch_ref, last_libgit2_error(rc));
    // The branch still names `from`: the files go back there and HEAD onto the branch again.
    if (carry_work_tree(ctx, repo_path, from, reflog_text).ok() && attach() < 0) git_error_clear();
    return e;
  }
  ReferencePtr owned_moved(moved);
  if (int rc = attach(); rc < 0) return git_failure(failure_code, branch_ref, last_libgit2_error(rc));
  return success();
}

}  // namespace ostrel::git_core::restore
