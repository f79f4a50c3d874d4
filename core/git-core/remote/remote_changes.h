// Adding, removing, renaming, re-pointing and pruning the remotes of a repository. Each function
// runs the method's own checks and work after the repository was resolved.
#pragma once

#include <filesystem>
#include <string_view>

#include "context/context.h"
#include "ostrel/common/error.h"

namespace ostrel::git_core::remote {

Result<> add_remote(ServiceContext& ctx, const std::filesystem::path& path, std::string_view name,
                    std::string_view url);
Result<> remove_remote(ServiceContext& ctx, const std::filesystem::path& path, std::string_view repo_id,
                       std::string_view name);
Result<> rename_remote(ServiceContext& ctx, const std::filesystem::path& path, std::string_view repo_id,
                       std::string_view name, std::string_view new_name);
Result<> set_remote_url(ServiceContext& ctx, const std::filesystem::path& path, std::string_view name,
                        std::string_view url, bool push_url, bool clear_push_url);
Result<> prune_remote(ServiceContext& ctx, const std::filesystem::path& path, std::string_view repo_id,
                      std::string_view name);

}  // namespace ostrel::git_core::remote
