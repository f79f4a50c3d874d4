#include "sparse/apply.h"

#include "base/git_runner.h"

namespace ostrel::git_core::sparse {

namespace {

Result<> set_sparse_config(const ServiceContext& ctx, const std::filesystem::path& workdir, bool cone) {
  if (auto r = run_git_command(ctx, workdir, {"config", "core.sparseCheckout", "true"}); !r) return r;
  return run_git_command(ctx, workdir, {"config", "core.sparseCheckoutCone", cone ? "true" : "false"});
}

}  // namespace

Result<> apply_sparse_profile(const ServiceContext& ctx, const std::filesystem::path& workdir,
                              const std::vector<std::string>& patterns, bool cone) {
  if (patterns.empty()) return invalid_argument(kNoPatternText);
  if (auto r = set_sparse_config(ctx, workdir, cone); !r) return r;
  std::string input;
  for (const auto& p : patterns) input += p + "\n";
  std::vector<std::string> args{"sparse-checkout", "set"};
  if (!cone) args.push_back("--no-cone");
  args.push_back("--stdin");
  if (auto r = run_git_command_with_input(ctx, workdir, std::move(args), std::move(input)); !r) return r;
  // git may have put both settings in the worktree's own configuration: the repository's own
  // configuration gets them too, for readers that do not look there. extensions.worktreeConfig
  // stays as git set it; our libgit2 opens such repositories, and removing it would switch off
  // every per-worktree setting the repository holds.
  return set_sparse_config(ctx, workdir, cone);
}

}  // namespace ostrel::git_core::sparse
