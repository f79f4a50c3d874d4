// How the shared reads start git: each caller hands its own runner (the git service its trust
// settings and credential helper, the sidecar its scrubbed environment), and every read below goes
// through it, so one repository is read the same way by both.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ostrel/git/runner.h"

namespace ostrel::git_core::reads {

using ReadRunner = std::function<git::GitResult(const git::GitRun&)>;

// A read-only run of `args` in `repo`, with extra variables for this run only.
git::GitRun read_run(const std::filesystem::path& repo, std::vector<std::string> args,
                     std::vector<std::pair<std::string, std::optional<std::string>>> env = {});

}  // namespace ostrel::git_core::reads
