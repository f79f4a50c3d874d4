// The policy hooks as they lie in a repository: where git runs its hooks from, and whether the
// hook there is the one the policy installs.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace ostrel::desktop::commands::policy {

inline constexpr std::string_view kPolicyHookMarker = "# Ostrel policy enforcement hook";

// The folder git runs a repository's hooks from: `core.hooksPath` when set, else the common
// git directory's "hooks" (a linked worktree shares its main repository's). Nothing when the
// path is no repository.
std::optional<std::filesystem::path> repository_hooks_dir(const std::filesystem::path& repo);
// True when the hook file there is UTF-8 text holding the marker.
bool policy_hook_present(const std::filesystem::path& repo, std::string_view hook_name);

}  // namespace ostrel::desktop::commands::policy
