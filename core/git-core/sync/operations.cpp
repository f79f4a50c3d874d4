/*
 * Fetch, pull and push share one course: refuse bad names, open the repository, pick the remote,
 * then either talk to a local folder through the local transport or run git with the service's
 * settings. Remote URLs are normalised just before git needs them, and the service's view of the
 * references is refreshed once git has succeeded. A pull adds steps around git through the seams:
 * a restore point for a rebase, then the health check and the submodule follow-up. Git works in
 * its own process, so a pull opens the repository again to see the result.
 */
#include "sync/operations.h"

#include <spdlog/spdlog.h>

#include "base/git_runner.h"
#include "base/libgit2.h"
#include "history/caches.h"
#include "ostrel/common/text.h"
#include "refs/branch_changes.h"
#include "refs/tag_changes.h"
#include "repo/head_state.h"
#include "repo/paths.h"
#include "sync/local_transport.h"
#include "sync/remote_choice.h"

namespace ostrel::git_core::sync {
namespace {

// Remote and branch names beginning with "-", and names git would refuse or a NUL would cut, are
// refused before anything runs.
Result<> refuse_option_names(const gitclient::v1::SyncRequest& req) {
  // The checks see the trimmed text, so a name with blanks before its "-" is refused just like one
  // without them.
  const std::string_view remote = trim_unicode_white_space(req.remote()),
                         branch = trim_unicode_white_space(req.branch()), tag = trim_unicode_white_space(req.tag());
  if (auto r = refuse_option_name(remote, "Remote name")) return invalid_argument(*r);
  if (auto r = refuse_option_name(branch, "Branch name")) return invalid_argument(*r);
  if (auto r = refuse_option_name(tag, "Tag name")) return invalid_argument(*r);
  // The three option checks come first, so a leading "-" in any of the names is reported before a
  // malformed remote name. Branch and tag are optional and are checked further only when given.
  if (auto r = refuse_existing_remote_name(remote)) return invalid_argument(*r);
  if (!branch.empty())
    if (auto r = refuse_existing_branch_name(branch)) return invalid_argument(*r);
  if (!tag.empty())
    if (auto r = refuse_tag_name(tag)) return invalid_argument(*r);
  return success();
}

// The remote's name when it exists and its folder is on this machine for that direction.
bool is_local_remote(git_repository* repo, const std::filesystem::path& path, const std::optional<std::string>& name,
                     Direction direction) {
  // False sends the caller down the path for every other remote. That covers no name at all, and a
  // name libgit2 can't look up, such as a URL typed in place of a remote.
  if (!name) return false;
  git_remote* raw = nullptr;
  if (git_remote_lookup(&raw, repo, name->c_str()) < 0) {
    // A failed lookup is an expected answer here, so libgit2's stored error is cleared and can't
    // be taken for the cause of a later failure.
    git_error_clear();
    return false;
  }
  RemotePtr remote(raw);
  return local_remote_location(raw, path, direction).has_value();
}

Result<> normalize_urls(git_repository* repo, std::string_view code, const std::filesystem::path& path) {
  Libgit2Error err;
  // The caller's code goes into the failure, so the same trouble is reported as a failed fetch,
  // pull or push.
  if (auto r = repo::normalize_cli_remote_urls_in_repo(repo, &err); !r) return git_failure(code, path.string(), err);
  return success();
}

// An up-to-date fetch or push moves no reference, and a rebuild of the commit-to-branch index
// reads every reference and its commit (most of the call's time with thousands of remote branches).
Result<> refresh_refs_after_sync(ServiceContext& ctx, const std::filesystem::path& path, std::string_view repo_id,
                                 std::string_view code) {
  return history::refresh_repo_ref_state(ctx, path, repo_id, code, history::BranchIndexRefresh::kRebuildIfRefsMoved);
}

}  // namespace

// Follows HEAD to an object id, loads that object and peels it to a commit. A new repository
// without commits already ends at the first step. Pull calls this before and after git runs, and
// two equal ids mean HEAD did not move.
std::string head_commit_hex(git_repository* repo) {
  git_oid oid;
  if (git_reference_name_to_id(&oid, repo, "HEAD") < 0) {
    git_error_clear();
    return {};
  }
  git_object* obj = nullptr;
  if (git_object_lookup(&obj, repo, &oid, GIT_OBJECT_ANY) < 0) {
    git_error_clear();
    return {};
  }
  // Owned from here on, so the early return below frees it too.
  ObjectPtr owned(obj);
  git_object* peeled = nullptr;
  if (git_object_peel(&peeled, obj, GIT_OBJECT_COMMIT) < 0) {
    git_error_clear();
    return {};
  }
  ObjectPtr commit(peeled);
  return oid_hex(git_object_id(peeled));
}

// The resolved remote name only decides whether the fetch is local. On the other path git gets the
// request's own remote, or none, and then chooses by its configuration.
Result<std::string> fetch(ServiceContext& ctx, const std::filesystem::path& path, std::string_view repo_id,
                          const gitclient::v1::SyncRequest& req, const std::function<bool()>& cancelled) {
  if (auto r = refuse_option_names(req); !r) return std::move(r).error();
  auto repo = open_repository_or_fail(path);
  if (!repo) return std::move(repo).error();
  auto name = resolve_sync_remote_name(repo->get(), req.remote());
  if (is_local_remote(repo->get(), path, name, Direction::kFetch)) {
    // git, which fetches from the folder, reads the URL as written.
    if (auto r = normalize_urls(repo->get(), "GIT.REPO.FETCH_FAILED", path); !r) return std::move(r).error();
    // Only the local fetch is narrowed to the request's branch; a blank one leaves the remote's
    // configured refspecs in force.
    std::optional<std::string> branch;
    if (auto b = trim_unicode_white_space(req.branch()); !b.empty()) branch = std::string(b);
    if (auto r = fetch_from_local_remote(ctx, path, *name, branch); !r)
      return git_failure("GIT.REPO.FETCH_FAILED", path.string(), r.error().message);
  } else {
    if (auto r = normalize_urls(repo->get(), "GIT.REPO.FETCH_FAILED", path); !r) return std::move(r).error();
    std::vector<std::string> args{"fetch"};
    // Without a remote the command is plain "git fetch", so the marker is needed only when a name
    // follows.
    if (!req.remote().empty()) {
      args.push_back("--end-of-options");
      args.push_back(req.remote());
    }
    if (auto r = run_git_command(ctx, path, args, cancelled); !r) return internal_error(r.error().message);
  }
  // Runs only after git succeeded. An error here fails the call although the fetched objects and
  // references are already in the repository.
  if (auto r = refresh_refs_after_sync(ctx, path, repo_id, "GIT.REPO.FETCH_FAILED"); !r) return std::move(r).error();
  return std::string("Fetched");
}

// The order matters: HEAD is read first, the restore point is taken just before history can be
// rewritten, and the references are refreshed before the later steps look at them. From that
// refresh on, an error is returned with the pull already applied.
Result<std::string> pull(ServiceContext& ctx, const SyncSeams& seams, const std::filesystem::path& path,
                         std::string_view repo_id, const gitclient::v1::SyncRequest& req,
                         const std::function<bool()>& cancelled) {
  if (auto r = refuse_option_names(req); !r) return std::move(r).error();
  const std::string code = "GIT.REPO.PULL_FAILED";
  Libgit2Error err;
  auto repo = open_repository(path, &err);
  if (!repo) return internal_error("Failed to open repo: " + err.message);
  // Has to be read before git runs, as it is the "before" id for the health check.
  const std::string head_before = head_commit_hex(repo->get());
  auto name = resolve_sync_remote_name(repo->get(), req.remote());
  std::optional<std::string> branch;
  if (!trim_unicode_white_space(req.branch()).empty()) branch = refs::normalize_local_branch_name(req.branch());
  else branch = repo::current_local_branch_name(repo->get());
  // Reached when the request names no branch and none could be found for HEAD.
  if (!branch) return failed_precondition("A local branch must be checked out before pulling.");
  // Force on a pull means a rebase; it does not discard local commits.
  const bool rebase = req.rebase() || req.force();
  std::vector<std::string> args;
  // Stays empty for a pull without a rebase, or when the seam takes no restore point. Its presence
  // alone decides the cleanup and the completion further down.
  std::optional<PendingRestorePoint> pending;
  // Shared by both paths, which call it at different moments: the local one only once its fetch
  // has succeeded and the tracking reference was found, the other right before "git pull". An
  // earlier failure therefore leaves no restore point behind.
  auto take_restore_point = [&]() -> Result<> {
    auto taken = seams.prepare_restore_point(repo->get(), repo_id, "ostrel pull rebase checkpoint before");
    if (!taken) return std::move(taken).error();
    pending = std::move(*taken);
    return success();
  };
  // For a folder the pull is split in two: the fetch happens here, and only the rebase or merge is
  // left for the common git call below.
  if (is_local_remote(repo->get(), path, name, Direction::kFetch)) {
    if (auto r = normalize_urls(repo->get(), code, path); !r) return std::move(r).error();
    if (auto r = fetch_from_local_remote(ctx, path, *name, branch); !r)
      return git_failure(code, path.string(), r.error().message);
    // For remote "origin" and branch "main" this is "refs/remotes/origin/main". The full name
    // keeps git from choosing another reference with the same short name.
    const std::string upstream = "refs/remotes/" + *name + "/" + *branch;
    git_reference* raw = nullptr;
    // Only the existence of the tracking reference matters, so it is freed at once. Checking it
    // here gives a clear failure before a restore point is taken.
    if (int rc = git_reference_lookup(&raw, repo->get(), upstream.c_str()); rc < 0)
      return git_failure(code, path.string(), last_libgit2_error(rc));
    git_reference_free(raw);
    if (rebase) {
      if (auto r = take_restore_point(); !r) return std::move(r).error();
      args = {"rebase", upstream};
    } else {
      // With `--ff-only`, a branch that has diverged fails instead of gaining a merge commit.
      args = {"merge", "--ff-only", upstream};
    }
  } else {
    if (auto r = normalize_urls(repo->get(), code, path); !r) return std::move(r).error();
    args = {"pull"};
    if (rebase) args.push_back("--rebase");
    // The marker goes after `--rebase` and before the names: a rebasing pull of "main" from
    // "origin" becomes "pull --rebase --end-of-options origin main".
    if (!req.remote().empty() || !req.branch().empty()) args.push_back("--end-of-options");
    if (!req.remote().empty()) args.push_back(req.remote());
    if (!req.branch().empty()) args.push_back(req.branch());
    if (rebase)
      if (auto r = take_restore_point(); !r) return std::move(r).error();
  }
  // Both paths meet here: `args` holds a rebase or merge for a local folder and a whole pull for
  // other remotes.
  if (auto r = run_git_command(ctx, path, args, cancelled); !r) {
    // The restore point belongs to a pull that did not complete, so it is removed before git's
    // error is returned.
    if (pending) seams.cleanup_restore_point(repo->get(), *pending);
    return git_failure(code, path.string(), r.error().message);
  }
  if (auto r = refresh_refs_after_sync(ctx, path, repo_id, code); !r) return std::move(r).error();
  // Git moved HEAD and the references from another process, so a fresh handle is opened for the
  // steps that read the result.
  auto reopened = open_repository_or_fail(path);
  if (!reopened) return std::move(reopened).error();
  if (pending)
    if (auto r =
            seams.finalize_restore_point(reopened->get(), repo_id, *pending, "ostrel pull rebase checkpoint after");
        !r)
      return std::move(r).error();
  const std::string head_after = head_commit_hex(reopened->get());
  // Called after each successful pull, even one that brought nothing; the two ids tell the seam
  // whether HEAD moved.
  seams.schedule_environment_health_check(req.enable_hooks(), path, repo_id, head_before, head_after);
  if (req.submodule_autopilot())
    if (auto r = seams.post_operation_submodule_sync(path, repo_id); !r)
      spdlog::warn("Submodule autopilot failed: {}", r.error().message);
  return std::string("Pulled");
}

// A request with a tag pushes or deletes just that tag and returns; its branch and upstream fields
// play no part. Without a tag the branch is pushed.
Result<std::string> push(ServiceContext& ctx, const std::filesystem::path& path, std::string_view repo_id,
                         const gitclient::v1::SyncRequest& req, const std::function<bool()>& cancelled) {
  if (auto r = refuse_option_names(req); !r) return std::move(r).error();
  const std::string code = "GIT.REPO.PUSH_FAILED";
  auto repo = open_repository_or_fail(path);
  if (!repo) return std::move(repo).error();
  const std::string tag = refs::normalize_tag_name(req.tag());
  if (!tag.empty()) {
    // A tag to be pushed must exist here, which is checked before git starts. One to be deleted on
    // the remote may no longer exist locally, so it is not looked up.
    if (!req.delete_remote_tag()) {
      git_reference* raw = nullptr;
      const std::string full = "refs/tags/" + tag;
      if (int rc = git_reference_lookup(&raw, repo->get(), full.c_str()); rc < 0)
        return git_failure(code, path.string(), last_libgit2_error(rc));
      git_reference_free(raw);
    }
    auto name = resolve_sync_remote_name(repo->get(), req.remote());
    // The refspec needs a remote in front of it, because git takes the first name after "push" as
    // the remote.
    if (!name) return failed_precondition("Unable to determine which remote to push to.");
    const std::string spec = refs::build_tag_push_refspec(tag, req.force(), req.delete_remote_tag());
    if (is_local_remote(repo->get(), path, name, Direction::kPush)) {
      // git, which pushes to the folder, reads the URL as written.
      if (auto r = normalize_urls(repo->get(), code, path); !r) return std::move(r).error();
      if (auto r = push_to_local_remote(ctx, path, *name, {spec}, false, false); !r)
        return git_failure(code, path.string(), r.error().message);
    } else if (auto r = run_git_command(ctx, path, {"push", "--end-of-options", *name, spec}, cancelled); !r) {
      return git_failure(code, path.string(), r.error().message);
    }
    if (auto r = refresh_refs_after_sync(ctx, path, repo_id, code); !r) return std::move(r).error();
    return std::string(req.delete_remote_tag() ? "Deleted remote tag" : "Pushed tag");
  }

  std::optional<std::string> branch;
  if (!trim_unicode_white_space(req.branch()).empty()) branch = refs::normalize_local_branch_name(req.branch());
  else branch = repo::current_local_branch_name(repo->get());
  if (!branch) return failed_precondition("A local branch must be checked out before pushing.");
  // Unlike the tag push, this does not fall back to "origin". Without a requested or upstream
  // remote the name stays empty, and a push without a named branch is then left to git's
  // configuration.
  auto name = resolve_push_remote_name(repo->get(), req.remote(), *branch);
  // git would read a branch named without a remote as the remote's name.
  if (!name && !req.branch().empty()) return failed_precondition("Unable to determine which remote to push to.");
  if (is_local_remote(repo->get(), path, name, Direction::kPush)) {
    if (auto r = normalize_urls(repo->get(), code, path); !r) return std::move(r).error();
    // The branch by its full name, so a tag of the same name is never what is pushed.
    const std::string ref = "refs/heads/" + *branch;
    // A forced push of "main" gives "+refs/heads/main:refs/heads/main"; the "+" lets git replace a
    // branch that is not an ancestor of the new commit.
    const std::string spec = (req.force() ? "+" : "") + ref + ":" + ref;
    if (auto r = push_to_local_remote(ctx, path, *name, {spec}, req.set_upstream(), req.push_tags()); !r)
      return git_failure(code, path.string(), r.error().message);
  } else {
    std::vector<std::string> args{"push"};
    // The lease lets git overwrite the remote branch only while it still stands where the local
    // tracking reference last saw it.
    if (req.force()) args.push_back("--force-with-lease");
    if (req.set_upstream()) args.push_back("--set-upstream");
    if (req.push_tags()) args.push_back("--tags");
    const bool with_branch = !req.branch().empty();
    // With an upstream on "origin" and no branch requested the command is "push --end-of-options
    // origin"; with neither remote nor branch it is a bare "push". A branch never stands here
    // without a remote, since that case was refused above.
    if (name || with_branch) args.push_back("--end-of-options");
    if (name) args.push_back(*name);
    if (with_branch) args.push_back(*branch);
    if (auto r = run_git_command(ctx, path, args, cancelled); !r)
      return git_failure(code, path.string(), r.error().message);
  }
  if (auto r = refresh_refs_after_sync(ctx, path, repo_id, code); !r) return std::move(r).error();
  return std::string("Pushed");
}

}  // namespace ostrel::git_core::sync
