#include "restore/clean_tree.h"

#include <filesystem>
#include <system_error>

#include "base/git_runner.h"

namespace ostrel::git_core::restore {

bool git_lists_no_tracked_changes(const ServiceContext& ctx, git_repository* repo) {
  const char* workdir = git_repository_workdir(repo);
  if (workdir == nullptr) return false;
  std::error_code ec;
  if (std::filesystem::exists(std::filesystem::path(workdir) / ".gitmodules", ec) || ec) return false;
  GitRun run;
  run.args = {"status", "--porcelain=v2", "-z", "--untracked-files=no", "--ignore-submodules=none"};
  run.cwd = workdir;
  run.check_pins = false;
  GitResult r = run_git(ctx, run);
  return r.ok() && r.out.empty();
}

}  // namespace ostrel::git_core::restore
