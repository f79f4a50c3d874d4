#include "status/index_refresh.h"

#include <spdlog/spdlog.h>

#include "base/git_runner.h"

namespace ostrel::git_core::status {

bool refresh_index_stat_data(const ServiceContext& ctx, const std::filesystem::path& repo) {
  GitRun run;
  // git takes "index.lock" without waiting and, when it is held, refreshes in memory only and
  // exits without writing; a lock it took is committed or rolled back before it exits. "-q": a
  // file whose content changed is no error, its entry simply stays as it is.
  run.args = {"-c", "core.fsmonitor=false", "update-index", "-q", "--ignore-submodules", "--refresh"};
  run.cwd = repo;
  run.check_pins = false;
  // A read asks for it: the clean filters of re-hashed files are the repository's programs.
  run.no_repository_programs = true;
  GitResult r = run_git(ctx, run);
  if (!r.started) {
    spdlog::warn("index refresh of {} could not run: {}", repo.string(), r.error);
    return false;
  }
  // Exit 1 only tells that some entries need an update (changed content); 128 means no lock.
  if (r.exit_code != 0 && r.exit_code != 1) {
    spdlog::debug("index refresh of {} gave up: {}", repo.string(), r.error);
    return false;
  }
  return true;
}

}  // namespace ostrel::git_core::status
