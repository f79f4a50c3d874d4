// git on the command line for the search tests' own repositories: what git itself says is the
// oracle the indexes are held against, so it runs away from the machine's and the user's settings.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ostrel/common/process.h"

namespace ostrel::search::testing {

// Who the test's commits are by.
struct GitAuthor {
  std::string name = "T";
  std::string email = "t@e";
};

// Runs `git <args>` in `dir` as `author`, with branch "main" for a new repository, no system
// configuration and HOME at `dir`, plus the variables in `extra`; `input` goes to its standard
// input. Its standard output; throws with its standard error when git fails.
inline std::string run_git(const GitAuthor& author, const std::filesystem::path& dir, std::vector<std::string> args,
                           std::optional<std::string> input = {},
                           const std::map<std::string, std::string>& extra = {}) {
  std::vector<std::string> argv = {
      "git", "-c", "user.name=" + author.name, "-c", "user.email=" + author.email, "-c", "init.defaultBranch=main"};
  argv.insert(argv.end(), args.begin(), args.end());
  auto env = environment_map();
  env["GIT_CONFIG_NOSYSTEM"] = "1";
  env["HOME"] = dir.string();
  for (const auto& [k, v] : extra) env[k] = v;
  auto r = run_process({argv, dir, environment_entries(env), std::move(input)});
  if (r.exit_code != 0) throw std::runtime_error("git failed: " + r.err);
  return r.out;
}

}  // namespace ostrel::search::testing
