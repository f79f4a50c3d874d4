/*
 * Resolves two revisions to commits, compares both with their merge base and answers from that
 * comparison alone when it settles the outcome; otherwise a trial merge run through git decides
 * between clean and conflicting. The names and commit ids go into the response before the first
 * status is chosen, so every successful report carries them, while unrelated histories have no
 * merge base to add.
 */
#include "conflicts/preflight.h"

#include <algorithm>
#include <set>

#include "base/git_runner.h"
#include "base/libgit2.h"
#include "reads/merge_trial.h"
#include "ostrel/common/text.h"

namespace ostrel::git_core::conflicts {

namespace v1 = gitclient::v1;

namespace {

Result<git_oid> resolve_commit(git_repository* repo, const std::string& rev, const char* which_upper,
                               const char* which_lower) {
  git_object* obj = nullptr;
  if (git_revparse_single(&obj, repo, rev.c_str()) != 0) {
    git_error_clear();
    return failed_precondition(std::string("Failed to resolve ") + which_lower + " ref " + bounded_quote(rev));
  }
  ObjectPtr owned(obj);
  git_object* peeled = nullptr;
  if (git_object_peel(&peeled, obj, GIT_OBJECT_COMMIT) != 0) {
    git_error_clear();
    return failed_precondition(std::string(which_upper) + " ref " + bounded_quote(rev) + " does not point to a commit");
  }
  ObjectPtr owned_peeled(peeled);
  // The id is copied out by value, because the pointer leads into the peeled object, which is
  // freed on return.
  return *git_object_id(peeled);
}

}  // namespace

Result<v1::GetConflictPreflightResponse> preflight_merge_conflicts(const ServiceContext& ctx, git_repository* repo,
                                                                   const std::string& current,
                                                                   const std::string& target) {
  auto ours = resolve_commit(repo, current, "Current", "current");
  if (!ours) return std::move(ours).error();
  auto theirs = resolve_commit(repo, target, "Target", "target");
  if (!theirs) return std::move(theirs).error();

  v1::GetConflictPreflightResponse out;
  out.set_current_ref(current);
  out.set_target_ref(target);
  out.set_current_oid(oid_hex(*ours));
  out.set_target_oid(oid_hex(*theirs));

  git_oid base;
  if (int rc = git_merge_base(&base, repo, &*ours, &*theirs); rc != 0) {
    git_error_clear();
    if (rc != GIT_ENOTFOUND) return failed_precondition("Failed to calculate merge base");
    out.set_status(v1::CONFLICT_PREFLIGHT_STATUS_UNRELATED_HISTORIES);
    return out;
  }
  out.set_merge_base_oid(oid_hex(base));
  // This test comes before the fast-forward one, so two names for the same commit count as up to
  // date. In a history A-B-C, current C with target A gives base A, the target itself, so nothing
  // is left to merge; current A with target C also gives base A, now equal to ours, and falls
  // through to the fast-forward test.
  if (git_oid_equal(&base, &*theirs)) {
    out.set_status(v1::CONFLICT_PREFLIGHT_STATUS_ALREADY_UP_TO_DATE);
    return out;
  }
  if (git_oid_equal(&base, &*ours)) {
    out.set_status(v1::CONFLICT_PREFLIGHT_STATUS_FAST_FORWARD);
    return out;
  }

  const std::filesystem::path dir =
      git_repository_workdir(repo) ? git_repository_workdir(repo) : git_repository_path(repo);
  auto trial = reads::trial_merge([&ctx](const GitRun& run) { return run_git(ctx, run); }, dir, out.current_oid(),
                                  out.target_oid());
  if (!trial) return failed_precondition("Failed to simulate merge in memory");
  if (!trial->conflicts) {
    out.set_status(v1::CONFLICT_PREFLIGHT_STATUS_CLEAN_MERGE);
    return out;
  }
  // The set drops repeated paths and puts the report in sorted order.
  std::set<std::string> paths;
  for (auto& p : trial->paths) {
    std::replace(p.begin(), p.end(), '\\', '/');
    paths.insert(std::move(p));
  }
  out.set_status(v1::CONFLICT_PREFLIGHT_STATUS_CONFLICTS);
  for (auto& p : paths) out.add_conflicting_paths(p);
  return out;
}

}  // namespace ostrel::git_core::conflicts
