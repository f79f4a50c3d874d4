/*
 * Picks a remote's name from the request or the branch's configuration, and then tells from the
 * remote's URL whether it is a folder on this machine. The two resolvers differ in their last
 * resort: a sync may fall back to "origin", a branch push may not. Nothing here contacts a remote;
 * the answers come from configuration and the file system.
 */
#include "sync/remote_choice.h"

#include <system_error>

#include "base/libgit2.h"
#include "ostrel/common/text.h"
#include "repo/head_state.h"

namespace ostrel::git_core::sync {
namespace {

std::optional<std::string> upstream_remote_of(git_repository* repo, std::string_view branch) {
  Buf buf;
  const std::string ref = "refs/heads/" + std::string(branch);
  // libgit2 wants the full reference name, and it fails when the branch has no upstream
  // configured.
  if (git_branch_upstream_remote(&buf.b, repo, ref.c_str()) < 0) return std::nullopt;
  std::string name(buf.b.ptr, buf.b.size);
  if (name.empty()) return std::nullopt;
  return name;
}

}  // namespace

bool remote_exists(git_repository* repo, const std::string& name) {
  git_remote* raw = nullptr;
  if (git_remote_lookup(&raw, repo, name.c_str()) < 0) return false;
  git_remote_free(raw);
  return true;
}

std::optional<std::string> resolve_sync_remote_name(git_repository* repo, std::string_view requested) {
  auto trimmed = trim_unicode_white_space(requested);
  // A requested name is not checked for existence, so callers must cope with one that matches no
  // configured remote.
  if (!trimmed.empty()) return std::string(trimmed);
  // No checked-out branch and a branch without an upstream both fall through to "origin".
  if (auto branch = repo::current_local_branch_name(repo))
    if (auto name = upstream_remote_of(repo, *branch)) return name;
  if (remote_exists(repo, "origin")) return std::string("origin");
  return std::nullopt;
}

std::optional<std::string> resolve_push_remote_name(git_repository* repo, std::string_view requested,
                                                    std::string_view branch) {
  auto trimmed = trim_unicode_white_space(requested);
  if (!trimmed.empty()) return std::string(trimmed);
  return upstream_remote_of(repo, branch);
}

std::optional<std::string> local_remote_location(git_remote* remote, const std::filesystem::path& repo_dir,
                                                 Direction direction) {
  const char* url = nullptr;
  if (direction == Direction::kPush) url = git_remote_pushurl(remote);
  // The push URL is null unless one is configured, so pushing then uses the ordinary URL.
  if (url == nullptr) url = git_remote_url(remote);
  std::string text(trim_unicode_white_space(url ? url : ""));
  if (text.empty()) return std::nullopt;
  if (text.size() >= 7 && text.compare(0, 7, "file://") == 0) return text;
  // An absolute path counts as local even if nothing is there.
  if (text.front() == '/') return text;
  // git resolves a relative remote path against the repository it runs in.
  std::error_code ec;
  // From "/work/app", "../lib.git" becomes "/work/lib.git". A network URL is also joined to the
  // folder here, and is ruled out because no such path exists.
  auto resolved = (repo_dir / text).lexically_normal();
  if (!std::filesystem::exists(resolved, ec)) return std::nullopt;
  return resolved.string();
}

}  // namespace ostrel::git_core::sync
