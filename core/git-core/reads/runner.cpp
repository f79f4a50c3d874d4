/*
 * Packs arguments, working folder and extra variables into a run marked read-only; starting it is
 * left to the caller's runner.
 */
#include "reads/runner.h"

namespace ostrel::git_core::reads {

git::GitRun read_run(const std::filesystem::path& repo, std::vector<std::string> args,
                     std::vector<std::pair<std::string, std::optional<std::string>>> env) {
  git::GitRun run;
  run.args = std::move(args);
  run.cwd = repo;
  run.read_only = true;
  run.env = std::move(env);
  return run;
}

}  // namespace ostrel::git_core::reads
