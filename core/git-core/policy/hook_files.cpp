/*
 * Finds the folder git runs hooks from, and writes, recognises and removes the policy scripts in
 * it. Ownership rests on the marker that policy_hook_script puts into the text and
 * is_policy_hook_text searches for; if the marker changed, scripts already on disk would count as
 * foreign and be neither replaced nor removed.
 */
#include "policy/hook_files.h"

#include <system_error>

#include "base/libgit2.h"
#include "base/git_runner.h"
#include "ostrel/common/atomic_file.h"
#include "ostrel/base/utf8.h"
#include "base/self_command.h"

namespace fs = std::filesystem;

namespace ostrel::git_core::policy {

Result<fs::path> locate_hook_directory(const ServiceContext& ctx, const fs::path& repo) {
  auto opened = open_repository(repo);
  if (!opened) return internal_error(opened.error().message);
  // git decides where its hooks live (core.hooksPath, the common folder of linked worktrees);
  // asking git keeps our scripts where git will actually run them.
  auto out = run_git_query(ctx, repo, {"rev-parse", "--git-path", "hooks"});
  if (!out) return internal_error(out.error().message);
  fs::path dir = *out;
  // git may answer relative to the repository: for /src/app, ".git/hooks" becomes
  // "/src/app/.git/hooks".
  if (dir.is_relative()) dir = repo / dir;
  return dir.lexically_normal();
}

Result<fs::path> hook_directory_for_repo(const ServiceContext& ctx, const fs::path& repo) {
  auto located = locate_hook_directory(ctx, repo);
  if (!located) return located;
  fs::path dir = *located;
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return internal_error(ec.message());
  return dir.lexically_normal();
}

std::string policy_hook_script(std::string_view exe, const fs::path& repo, std::string_view context) {
  std::string text = "#!/bin/sh\n";
  text += kPolicyHookMarker;
  // exec makes the service's exit status the hook's own, which git reads to go on or stop; "$@"
  // hands on git's arguments.
  text += "\nexec " + shell_double_quote(exe) + " policy-hook " + std::string(context) + " " +
          shell_double_quote(lossy_utf8(repo.native())) + " \"$@\"\n";
  return text;
}

bool is_policy_hook_text(std::string_view text) { return text.find(kPolicyHookMarker) != std::string_view::npos; }

Result<> write_policy_hook(const fs::path& hook_file, const fs::path& repo, std::string_view context) {
  auto exe = current_exe_path();
  if (!exe) return internal_error("cannot determine the path of the running executable");
  std::error_code ec;
  // Looks at the link itself, so a dangling symbolic link is refused as well instead of being
  // replaced.
  if (fs::exists(fs::symlink_status(hook_file, ec))) {
    auto existing = read_file(hook_file);
    if (!existing || !is_valid_utf8(*existing) || !is_policy_hook_text(*existing))
      return internal_error("refusing to replace " + hook_file.string() + ": it is not an Ostrel policy hook");
  }
  return write_file_atomic(hook_file, policy_hook_script(*exe, repo, context), 0755);
}

Result<> remove_policy_hook(const fs::path& hook_file) {
  std::error_code ec;
  fs::file_status st = fs::status(hook_file, ec);
  if (ec || !fs::exists(st)) return success();
  auto text = read_file(hook_file);
  if (!text || !is_valid_utf8(*text) || !is_policy_hook_text(*text)) return success();
  // remove returns false without an error when the file has vanished since the check; that is
  // success too.
  if (!fs::remove(hook_file, ec) && ec) return internal_error(ec.message());
  return success();
}

}  // namespace ostrel::git_core::policy
