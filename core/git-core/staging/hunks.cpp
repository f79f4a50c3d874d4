#include "staging/hunks.h"

#include <vector>

#include "base/git_runner.h"
#include "repo/paths.h"
#include "repo/registry.h"
#include "staging/direct_diff.h"
#include "staging/index_apply.h"
#include "staging/worktree_path.h"

namespace ostrel::git_core::staging {
namespace {

// `tree` is the repository's working tree, for a patch of the working files (not `cached`).
Result<> apply_patch(const ServiceContext& ctx, const std::filesystem::path& workdir,
                     const std::optional<repo::WorkingTree>& tree, std::string patch, bool cached, bool reverse) {
  std::vector<std::string> args;
  std::filesystem::path cwd = workdir;
  // git apply writes relative to where it runs, not to the tree core.worktree names: in a git
  // folder it would patch git's own files. It runs in the tree, told where the repository is.
  if (!cached && tree && tree->root != workdir.lexically_normal()) {
    args = {"--git-dir=" + tree->git_dir.string(), "--work-tree=" + tree->root.string()};
    cwd = tree->root;
  }
  args.push_back("apply");
  if (cached) args.push_back("--cached");
  args.push_back("--whitespace=nowarn");
  if (reverse) args.push_back("--reverse");
  auto r = run_git_command_with_input(ctx, cwd, std::move(args), std::move(patch));
  if (!r) return Error{ErrorCode::kInternal, r.error().message};
  return success();
}

}  // namespace

Result<> diff_patch_for_hunk(const ServiceContext& ctx, const std::filesystem::path& workdir, std::string_view path,
                             bool cached, std::string* diff, std::optional<git_oid>* base) {
  git_oid older{};
  if (auto direct = direct_hunk_diff(workdir, path, cached, &older)) {
    *diff = std::move(*direct);
    if (base && !cached) *base = older;
    return success();
  }
  // Every option that shapes the text is stated: prefixes, colour, external and textconv
  // drivers and the context size would otherwise follow the user's configuration, and blank
  // context lines must keep their leading space for the change walk to count them.
  std::vector<std::string> args{"-c", "diff.suppressBlankEmpty=false", "diff", "--no-color", "--no-ext-diff",
                                "--no-textconv", "--src-prefix=a/", "--dst-prefix=b/", "-U3",
                                // The hunks the interface shows are cut this way; the user's
                                // diff.algorithm, diff.indentHeuristic and diff.interHunkContext
                                // would cut others.
                                "--diff-algorithm=myers", "--no-indent-heuristic", "--inter-hunk-context=0"};
  if (cached) args.push_back("--cached");
  args.push_back("--");
  args.emplace_back(path);
  // The bytes as git wrote them: the cut patch goes back to git apply, and a line that is not
  // UTF-8 must reach the index unchanged.
  auto bytes = run_git_query_bytes(ctx, workdir, std::move(args));
  if (!bytes) return std::move(bytes).error();
  *diff = std::move(*bytes);
  return success();
}

Result<> apply_cached_hunk_patch(const ServiceContext& ctx, const std::filesystem::path& workdir, std::string patch,
                                 bool reverse) {
  return apply_patch(ctx, workdir, std::nullopt, std::move(patch), true, reverse);
}

Result<> apply_worktree_hunk_patch(const ServiceContext& ctx, const std::filesystem::path& workdir, std::string patch,
                                   bool reverse) {
  return apply_patch(ctx, workdir, repo::working_tree_of(workdir), std::move(patch), false, reverse);
}

Result<> run_hunk_operation(const ServiceContext& ctx, const std::filesystem::path& workdir, const HunkRequest& req) {
  // Paths are checked in the tree; git runs where the repository was registered. Without a tree
  // (bare) git refuses the work itself.
  const auto work_tree = repo::working_tree_of(workdir);
  const std::filesystem::path tree = work_tree ? work_tree->root : workdir;
  auto path = repo::normalize_repo_member_path(tree, req.path);
  if (!path) return Error{ErrorCode::kInvalidArgument, path.error().message};
  if (auto refused = refuse_beyond_symlink(tree, *path)) return Error{ErrorCode::kInvalidArgument, *refused};
  if (auto refused = refuse_special_file(tree, *path)) return Error{ErrorCode::kInvalidArgument, *refused};

  const bool cached = req.op == HunkOp::unstage_hunk || req.op == HunkOp::unstage_change;
  const bool discard = req.op == HunkOp::discard_hunk || req.op == HunkOp::discard_change;
  const bool whole_hunk =
      req.op == HunkOp::stage_hunk || req.op == HunkOp::unstage_hunk || req.op == HunkOp::discard_hunk;
  const bool reverse = req.op != HunkOp::stage_hunk && req.op != HunkOp::stage_change;

  std::string diff;
  std::optional<git_oid> base;
  Result<> s = diff_patch_for_hunk(ctx, workdir, *path, cached, &diff, &base);
  if (!s.ok()) return s;
  std::string patch;
  s = whole_hunk ? extract_selected_hunk_patch_at(diff, req.hunk_index, req.guard, &patch)
                 : extract_selected_change_patch_at(diff, req.hunk_index, req.change_index,
                                                    reverse ? ChangeDirection::reverse : ChangeDirection::forward,
                                                    req.guard, &patch);
  if (!s.ok()) return s;
  // Staging a patch cut from a diff made here needs no git start either, where the index allows.
  if (!discard && !reverse && base && stage_patch_in_process(workdir, *path, *base, patch)) return success();
  return apply_patch(ctx, workdir, work_tree, std::move(patch), !discard, reverse);
}

}  // namespace ostrel::git_core::staging
