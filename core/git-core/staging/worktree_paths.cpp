#include "staging/worktree_paths.h"

#include <sys/stat.h>

#include "base/git_runner.h"
#include "repo/paths.h"
#include "repo/registry.h"
#include "staging/worktree_path.h"
#include "base/text.h"
#include "ostrel/common/text.h"

namespace ostrel::git_core::staging {

Result<> restore_paths(const ServiceContext& ctx, const std::filesystem::path& workdir,
                       const std::vector<std::string>& paths, bool staged, bool worktree,
                       const std::optional<std::string>& source) {
  if (paths.empty()) return internal_error("at least one path is required");
  // Links are looked for in the tree; git runs where the repository was registered and finds the
  // tree itself (or refuses a bare repository).
  const auto work_tree = repo::working_tree_of(workdir);
  const std::filesystem::path tree = work_tree ? work_tree->root : workdir;
  std::vector<std::string> normalized;
  normalized.reserve(paths.size());
  for (const std::string& p : paths) {
    auto n = repo::normalize_repo_relative_path(p);
    if (!n) return internal_error(n.error().message);
    if (auto refused = refuse_beyond_symlink(tree, *n)) return internal_error(*refused);
    normalized.push_back(std::move(*n));
  }
  if (!staged && !worktree) return internal_error("at least one restore target must be enabled");

  std::vector<std::string> args{"restore"};
  if (staged) args.push_back("--staged");
  if (worktree) args.push_back("--worktree");
  if (source && !is_blank(*source)) {
    std::string rev = std::string(trim_unicode_white_space(*source));
    if (auto refused = refuse_option_name(rev, "source")) return internal_error(*refused);
    args.push_back("--source");
    args.push_back(std::move(rev));
  }
  args.push_back("--");
  for (auto& p : normalized) args.push_back(std::move(p));
  return run_git_command(ctx, workdir, std::move(args));
}

Result<> delete_paths(const std::filesystem::path& workdir, const std::vector<std::string>& paths, bool recursive) {
  if (paths.empty()) return internal_error("at least one path is required");
  // Never joined to a git folder: a tracked "config" or "index" there is git's own file.
  const auto work_tree = repo::working_tree_of(workdir);
  if (!work_tree) return internal_error("No working directory");
  const std::filesystem::path& tree = work_tree->root;
  for (const std::string& p : paths) {
    auto n = repo::normalize_repo_relative_path(p);
    if (!n) return internal_error(n.error().message);
    if (auto refused = refuse_beyond_symlink(tree, *n)) return internal_error(*refused);
    const std::filesystem::path target = tree / *n;
    struct stat link_st {};
    if (::lstat(target.c_str(), &link_st) != 0) continue;  // already gone
    struct stat st {};
    // A dangling symbolic link is removed like a file; a link to a folder counts as a folder,
    // and only the link itself goes.
    const bool dangling = S_ISLNK(link_st.st_mode) && ::stat(target.c_str(), &st) != 0;
    if (!dangling && ::stat(target.c_str(), &st) != 0)
      return internal_error("failed to stat " + bounded_quote(target.string()));
    std::error_code ec;
    if (!dangling && S_ISDIR(st.st_mode)) {
      if (!recursive) return internal_error("directory deletion requires recursive=true");
      std::filesystem::remove_all(target, ec);
      if (ec) return internal_error("failed to remove directory " + bounded_quote(target.string()));
      continue;
    }
    std::filesystem::remove(target, ec);
    if (ec) return internal_error("failed to remove file " + bounded_quote(target.string()));
  }
  return success();
}

}  // namespace ostrel::git_core::staging
