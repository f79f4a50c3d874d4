/*
 * Changes the remotes of a repository: a call checks the names as text, opens the repository and
 * lets libgit2 or the git command make the change, and a failed change comes back under the
 * operation's own code. Adding, deleting and clearing a push URL go through libgit2; renaming,
 * setting a URL and pruning run git after a lookup has shown that the remote exists. Removing,
 * renaming and pruning can delete or move remote-tracking refs, so they end in
 * refresh_repo_ref_state, whose result becomes theirs.
 */
#include "remote/remote_changes.h"

#include "base/git_runner.h"
#include "base/libgit2.h"
#include "history/caches.h"
#include "ostrel/common/text.h"

namespace ostrel::git_core::remote {
namespace {

// `a` names a configured remote; `b`, when given, the new name of a remote (checked by git's rule
// where it is used).
Result<> refuse_names(std::string_view a, std::optional<std::string_view> b = std::nullopt) {
  // Each check returns a text only when it refuses, so a value here means failure and becomes the
  // message of the invalid argument.
  if (auto r = refuse_option_name(a, "Remote name")) return invalid_argument(*r);
  if (b)
    if (auto r = refuse_option_name(*b, "Remote name")) return invalid_argument(*r);
  if (auto r = refuse_existing_remote_name(a)) return invalid_argument(*r);
  return success();
}

// Opens the repository and looks the remote up; errors in the map_git_err form.
Result<RepoPtr> open_with_remote(const std::filesystem::path& path, const std::string& name, std::string_view code,
                                 RemotePtr* remote_out) {
  auto repo = open_repository_or_fail(path);
  if (!repo) return std::move(repo).error();
  git_remote* raw = nullptr;
  if (int rc = git_remote_lookup(&raw, repo->get(), name.c_str()); rc < 0)
    return git_failure(code, path.string(), last_libgit2_error(rc));
  // With no place to put the handle it is freed at once: the lookup then only proves that the
  // remote exists. Otherwise the caller owns it.
  if (remote_out) remote_out->reset(raw);
  else git_remote_free(raw);
  return repo;
}

}  // namespace

Result<> add_remote(ServiceContext&, const std::filesystem::path& path, std::string_view name, std::string_view url) {
  if (auto r = refuse_option_name(name, "Remote name")) return invalid_argument(*r);
  // A name git refuses fails as libgit2's refusal of it would, before libgit2 can cut it at a NUL.
  if (auto r = refuse_remote_name(name)) return git_failure("GIT.REPO.ADD_REMOTE_FAILED", path.string(), *r);
  // The copies give libgit2 the NUL-terminated text a string_view does not promise. Only the URL
  // is trimmed; the name is used as it was checked, white space included.
  const std::string u(trim_unicode_white_space(url)), n(name);
  auto repo = open_repository_or_fail(path);
  if (!repo) return std::move(repo).error();
  git_remote* raw = nullptr;
  if (int rc = git_remote_create(&raw, repo->get(), n.c_str(), u.c_str()); rc < 0)
    return git_failure("GIT.REPO.ADD_REMOTE_FAILED", path.string(), last_libgit2_error(rc));
  // git_remote_create has already saved the remote in the configuration, so dropping the handle
  // loses nothing.
  git_remote_free(raw);
  return success();
}

Result<> remove_remote(ServiceContext& ctx, const std::filesystem::path& path, std::string_view repo_id,
                       std::string_view name) {
  const std::string n(trim_unicode_white_space(name));
  if (auto r = refuse_names(n); !r) return r;
  const std::string code = "GIT.REPO.REMOVE_REMOTE_FAILED";
  auto repo = open_repository_or_fail(path);
  if (!repo) return std::move(repo).error();
  // libgit2 removes the remote-tracking refs along with the configuration, which is why the ref
  // state is refreshed afterwards.
  if (int rc = git_remote_delete(repo->get(), n.c_str()); rc < 0)
    return git_failure(code, path.string(), last_libgit2_error(rc));
  return history::refresh_repo_ref_state(ctx, path, repo_id, code);
}

Result<> rename_remote(ServiceContext& ctx, const std::filesystem::path& path, std::string_view repo_id,
                       std::string_view name, std::string_view new_name) {
  const std::string from(trim_unicode_white_space(name)), to(trim_unicode_white_space(new_name));
  // Tested after trimming, so a name of blanks counts as missing.
  if (from.empty() || to.empty()) return invalid_argument("Both remote names are required.");
  if (auto r = refuse_names(from, to); !r) return r;
  const std::string code = "GIT.REPO.RENAME_REMOTE_FAILED";
  if (auto r = refuse_remote_name(to)) return git_failure(code, path.string(), *r);
  // Renaming "origin" to " origin " ends here as a success, before anything looks whether the
  // remote exists.
  if (from == to) return success();
  auto repo = open_with_remote(path, from, code, nullptr);
  if (!repo) return std::move(repo).error();
  // After --end-of-options git reads both names as plain arguments, even one that starts with a
  // dash.
  if (auto r = run_git_command(ctx, path, {"remote", "rename", "--end-of-options", from, to}); !r)
    return git_failure(code, path.string(), r.error().message);
  return history::refresh_repo_ref_state(ctx, path, repo_id, code);
}

Result<> set_remote_url(ServiceContext& ctx, const std::filesystem::path& path, std::string_view name,
                        std::string_view url, bool push_url, bool clear_push_url) {
  const std::string n(trim_unicode_white_space(name)), u(trim_unicode_white_space(url));
  if (n.empty()) return invalid_argument("Remote name is required.");
  // clear_push_url counts only together with push_url. Both set with an empty URL pass the next
  // check; clear_push_url alone with an empty URL is refused.
  const bool clearing = push_url && clear_push_url;
  if (u.empty() && !clearing) return invalid_argument("Remote URL is required.");
  if (auto r = refuse_names(n); !r) return r;
  const std::string code = "GIT.REPO.SET_REMOTE_URL_FAILED";
  RemotePtr remote;
  auto repo = open_with_remote(path, n, code, &remote);
  if (!repo) return std::move(repo).error();
  if (clearing) {
    // Nothing to clear is a success, so clearing twice works; deleting a missing entry would fail.
    if (git_remote_pushurl(remote.get()) == nullptr) return success();
    git_config* raw = nullptr;
    if (int rc = git_repository_config(&raw, repo->get()); rc < 0)
      return git_failure(code, path.string(), last_libgit2_error(rc));
    ConfigPtr cfg(raw);
    // For "origin" the key is remote.origin.pushurl; once it is gone, pushes use the fetch URL.
    const std::string key = "remote." + n + ".pushurl";
    if (int rc = git_config_delete_entry(raw, key.c_str()); rc < 0)
      return git_failure(code, path.string(), last_libgit2_error(rc));
    return success();
  }
  // Builds "remote set-url --push --end-of-options origin <url>"; --push must stand before
  // --end-of-options to be read as an option, and without it the fetch URL changes.
  std::vector<std::string> args{"remote", "set-url"};
  if (push_url) args.push_back("--push");
  args.insert(args.end(), {"--end-of-options", n, u});
  if (auto r = run_git_command(ctx, path, args); !r) return git_failure(code, path.string(), r.error().message);
  return success();
}

Result<> prune_remote(ServiceContext& ctx, const std::filesystem::path& path, std::string_view repo_id,
                      std::string_view name) {
  const std::string n(trim_unicode_white_space(name));
  if (n.empty()) return invalid_argument("Remote name is required.");
  if (auto r = refuse_names(n); !r) return r;
  const std::string code = "GIT.REPO.PRUNE_REMOTE_FAILED";
  auto repo = open_with_remote(path, n, code, nullptr);
  if (!repo) return std::move(repo).error();
  // git asks the remote with the fetch side's transport, credentials, trust settings and pins.
  if (auto r = run_git_command(ctx, path, {"remote", "prune", "--end-of-options", n}); !r)
    return git_failure(code, path.string(), r.error().message);
  return history::refresh_repo_ref_state(ctx, path, repo_id, code);
}

}  // namespace ostrel::git_core::remote
