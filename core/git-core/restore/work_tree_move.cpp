#include "restore/work_tree_move.h"

#include "base/git_runner.h"
#include "base/libgit2.h"

namespace ostrel::git_core::restore {

Result<> carry_work_tree(const ServiceContext& ctx, const std::filesystem::path& repo_path, const std::string& from,
                         const std::string& to, bool index_fresh) {
  // Stale stat data would make the merge call clean files "not uptodate".
  if (!index_fresh) {
    GitRun refresh;
    refresh.args = {"update-index", "-q", "--refresh"};
    refresh.cwd = repo_path;
    (void)run_git(ctx, refresh);
  }
  GitRun move;
  move.args = {"read-tree", "-u", "-m", from, to};
  move.cwd = repo_path;
  GitResult r = run_git(ctx, move);
  if (r.ok()) return success();
  if (!r.started) return internal_error(r.error);
  return failed_precondition(r.error);
}

Result<> move_branch_with_work_tree(const ServiceContext& ctx, const std::filesystem::path& repo_path,
                                    git_repository* repo, const std::string& branch_ref, const std::string& from,
                                    const std::string& to, std::string_view reflog_text, std::string_view failure_code,
                                    bool index_fresh) {
  git_oid target;
  if (int rc = git_oid_fromstr(&target, to.c_str()); rc < 0)
    return git_failure(failure_code, to, last_libgit2_error(rc));
  git_reference* ref = nullptr;
  if (int rc = git_reference_lookup(&ref, repo, branch_ref.c_str()); rc < 0)
    return git_failure(failure_code, branch_ref, last_libgit2_error(rc));
  ReferencePtr owned(ref);
  if (auto st = carry_work_tree(ctx, repo_path, from, to, index_fresh); !st.ok()) return st;
  std::string log(reflog_text);
  auto put_back = [&](int rc) {
    Error e = git_failure(failure_code, branch_ref, last_libgit2_error(rc));
    (void)carry_work_tree(ctx, repo_path, to, from);
    return e;
  };
  git_reference* moved = nullptr;
  if (int rc = git_reference_set_target(&moved, ref, &target, log.c_str()); rc < 0) return put_back(rc);
  ReferencePtr owned_moved(moved);
  if (int rc = git_repository_set_head(repo, branch_ref.c_str()); rc < 0)
    return git_failure(failure_code, branch_ref, last_libgit2_error(rc));
  return success();
}

}  // namespace ostrel::git_core::restore
