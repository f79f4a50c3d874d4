// Running programs for the hook service on the user's request: one known hook of a repository,
// or the pre-commit tool. Each runs under a time limit, with its output capped (the tail kept)
// and without the service token in its environment.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "context/context.h"
#include "ostrel/common/error.h"
#include "ostrel/proto/messages.h"

namespace ostrel::git_core::hooks {

// How long a hook or the pre-commit tool may run before it is stopped.
inline constexpr std::chrono::minutes kHookRunTimeLimit{5};
// The most of each output stream kept (the tail): both together stay well under a message's limit.
inline constexpr std::size_t kHookOutputLimit = 1u << 20;

struct RunLimits {
  std::chrono::milliseconds time = kHookRunTimeLimit;
  std::size_t output = kHookOutputLimit;
};

// Runs hook `name` from the hooks folder git uses, in the working directory, with empty input.
// Fails only when the repository cannot be opened (its error text); a missing hook answers
// "Hook not enabled" and starts nothing.
Result<gitclient::v1::RunHookResponse> run_named_hook(const ServiceContext& ctx, const std::filesystem::path& repo,
                                                      std::string_view name, const RunLimits& limits = {});

// Runs "pre-commit install" (action 1) or "pre-commit autoupdate" (action 2) in the working
// directory; action 0 runs nothing. The error text is the start failure's, or
// "pre-commit failed: <its standard error>".
Result<> run_pre_commit_action(const std::filesystem::path& repo, int action, const RunLimits& limits = {});

}  // namespace ostrel::git_core::hooks
