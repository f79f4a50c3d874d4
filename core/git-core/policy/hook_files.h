// The policy enforcement hook scripts: small hooks that hand git's hook call to the service's
// policy-hook mode. They carry a marker line so that they are told apart from the user's own.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "context/context.h"
#include "base/libgit2.h"

namespace ostrel::git_core::policy {

inline constexpr char kPolicyHookMarker[] = "# Ostrel policy enforcement hook";

// The folder git runs the repository's hooks from (core.hooksPath honoured, linked worktrees
// included), as git names it; nothing is created. Fails with libgit2's error for a path that is
// no repository.
Result<std::filesystem::path> locate_hook_directory(const ServiceContext& ctx, const std::filesystem::path& repo);

// The same folder, created when missing. Fails with libgit2's error for a path that is no repository.
Result<std::filesystem::path> hook_directory_for_repo(const ServiceContext& ctx, const std::filesystem::path& repo);

// The script text for `context` ("commit-msg" or "pre-push") in `repo`, started with `exe`.
std::string policy_hook_script(std::string_view exe, const std::filesystem::path& repo, std::string_view context);

// Whether a hook file's text is one of our scripts.
bool is_policy_hook_text(std::string_view text);

// Writes the script (mode 0755, atomically). A hook file that exists and is not ours is left
// alone and the write fails.
Result<> write_policy_hook(const std::filesystem::path& hook_file, const std::filesystem::path& repo,
                           std::string_view context);

// Deletes the hook file only when it is one of our scripts; a missing or foreign file is success.
Result<> remove_policy_hook(const std::filesystem::path& hook_file);

}  // namespace ostrel::git_core::policy
