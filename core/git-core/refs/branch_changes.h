// Creating, deleting, renaming local branches and setting or clearing their upstreams. Each
// function runs the method's own checks and work after the repository was resolved.
#pragma once

#include "ostrel/common/error.h"

#include <filesystem>
#include <string>
#include <string_view>

#include "context/context.h"

namespace ostrel::git_core::refs {

// Trims, then drops every leading "refs/heads/" (resp. "refs/remotes/").
std::string normalize_local_branch_name(std::string_view text);
std::string normalize_remote_branch_name(std::string_view text);

Result<> create_branch(ServiceContext& ctx, const std::filesystem::path& path, std::string_view repo_id,
                       std::string_view name, std::string_view start_point);
Result<> delete_branch(ServiceContext& ctx, const std::filesystem::path& path, std::string_view repo_id,
                       std::string_view name, bool force);
Result<> rename_branch(ServiceContext& ctx, const std::filesystem::path& path, std::string_view repo_id,
                       std::string_view name, std::string_view new_name);
Result<> set_branch_upstream(ServiceContext& ctx, const std::filesystem::path& path, std::string_view repo_id,
                             std::string_view name, std::string_view upstream, bool unset);

}  // namespace ostrel::git_core::refs
