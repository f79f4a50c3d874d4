/*
 * Carries a stored policy into a repository on disk in two parts: the signing keys in its local
 * git configuration, then the commit-msg and pre-push scripts. sync_policy_enforcement returns
 * nothing and only logs what fails, so check_policy_hooks_free is the call that can still tell a
 * user about a hook standing in the way. Both ask the same two needs_* functions, so the check and
 * the synchronisation agree on which scripts a policy calls for.
 */
#include "policy/enforcement.h"

#include <spdlog/spdlog.h>

#include <system_error>

#include "base/libgit2.h"
#include "ostrel/common/atomic_file.h"
#include "ostrel/base/utf8.h"
#include "policy/hook_files.h"
#include "repo/registry.h"

namespace fs = std::filesystem;

namespace ostrel::git_core::policy {

namespace {

// Sets or removes one signing key in the repository's own configuration.
Result<> apply_signing_key(git_config* local, const char* key, bool required, bool previously_required) {
  if (required) {
    if (int rc = git_config_set_bool(local, key, 1); rc < 0)
      return internal_error(libgit2_error_text(last_libgit2_error(rc)));
    return success();
  }
  if (!previously_required) return success();
  int rc = git_config_delete_entry(local, key);
  // A key that is already gone counts as removed. Clearing the error keeps libgit2's not-found
  // message from lingering for a later reader.
  if (rc == GIT_ENOTFOUND) {
    git_error_clear();
    return success();
  }
  if (rc < 0) return internal_error(libgit2_error_text(last_libgit2_error(rc)));
  return success();
}

Result<> sync_signing(const fs::path& repo, const StoredPolicy& p, const StoredPolicy& previous) {
  Libgit2Error err;
  auto opened = open_repository(repo, &err);
  if (!opened) return internal_error(libgit2_error_text(err));
  git_config* raw = nullptr;
  if (int rc = git_repository_config(&raw, opened->get()); rc < 0)
    return internal_error(libgit2_error_text(last_libgit2_error(rc)));
  ConfigPtr all(raw);
  git_config* local = nullptr;
  // Narrowing to the local level keeps writes and deletions in the repository's own file; the
  // combined configuration also covers the user's global one.
  if (int rc = git_config_open_level(&local, all.get(), GIT_CONFIG_LEVEL_LOCAL); rc < 0)
    return internal_error(libgit2_error_text(last_libgit2_error(rc)));
  ConfigPtr own(local);
  // The commit key goes first; if it fails, the tag key is left untouched.
  if (auto r =
          apply_signing_key(own.get(), "commit.gpgsign", p.require_signed_commits, previous.require_signed_commits);
      !r)
    return r;
  return apply_signing_key(own.get(), "tag.gpgSign", p.require_signed_tags, previous.require_signed_tags);
}

bool is_foreign_hook(const fs::path& file) {
  std::error_code ec;
  // symlink_status does not follow links, so a dangling link counts as present. Its text then
  // cannot be read, which makes it foreign below.
  if (!fs::exists(fs::symlink_status(file, ec))) return false;
  auto text = read_file(file);
  return !text || !is_valid_utf8(*text) || !is_policy_hook_text(*text);
}

}  // namespace

bool needs_commit_msg_hook(const StoredPolicy& p) { return p.enforce_dco || !p.allowed_signers.empty(); }
bool needs_pre_push_hook(const StoredPolicy& p) { return !p.protected_branches.empty(); }

Result<> check_policy_hooks_free(const ServiceContext& ctx, const fs::path& repo, const StoredPolicy& p) {
  auto dir = locate_hook_directory(ctx, repo);
  if (!dir) return success();  // nothing to protect; the synchronisation logs the failure
  for (const auto& [name, needed] :
       {std::pair{"commit-msg", needs_commit_msg_hook(p)}, std::pair{"pre-push", needs_pre_push_hook(p)}}) {
    fs::path file = *dir / name;
    // A foreign hook blocks only a script the policy needs: with protected branches but no
    // sign-off or signer rule, a user's commit-msg hook passes.
    if (needed && is_foreign_hook(file))
      return failed_precondition("The repository has its own " + std::string(name) + " hook at " +
                                 lossy_utf8(file.native()) +
                                 ", which the policy would replace. Disable or move that hook, then save the policy "
                                 "again.");
  }
  return success();
}

void sync_policy_enforcement(ServiceContext& ctx, std::string_view repo_id, const StoredPolicy& p,
                             const StoredPolicy& previous) {
  auto path = repo::repo_path_from_id(ctx, repo_id);
  if (!path) {
    spdlog::warn("Unable to locate repository path for policy enforcement repo_id={}", repo_id);
    return;
  }
  std::string shown = lossy_utf8(path->native());
  // A signing failure does not end the call; the hooks are still brought in line.
  if (auto r = sync_signing(*path, p, previous); !r)
    spdlog::warn("Failed to sync signing config repo={} error={}", shown, r.error().message);
  // The folder is created here even when both scripts are only to be removed.
  auto dir = hook_directory_for_repo(ctx, *path);
  for (const auto& [name, needed, warning] :
       {std::tuple{"commit-msg", needs_commit_msg_hook(p), "Failed to sync commit hook"},
        std::tuple{"pre-push", needs_pre_push_hook(p), "Failed to sync pre-push hook"}}) {
    if (!dir) {
      spdlog::warn("{} repo={} error={}", warning, shown, dir.error().message);
      continue;
    }
    fs::path file = *dir / name;
    auto r = needed ? write_policy_hook(file, *path, name) : remove_policy_hook(file);
    if (!r) spdlog::warn("{} repo={} error={}", warning, shown, r.error().message);
  }
}

void sync_registered_repo(ServiceContext& ctx, std::string_view repo_id) {
  // An absent policy has to stop here: going on with the default one would remove our scripts.
  auto stored = read_stored_policy(ctx, repo_id);
  if (!stored) return;
  // With the policy as its own predecessor, required keys are written again and no key is removed.
  sync_policy_enforcement(ctx, repo_id, *stored, *stored);
}

}  // namespace ostrel::git_core::policy
