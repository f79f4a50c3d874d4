// Merging a branch, tag or commit into the checked-out branch with git, inside a restore point.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "context/context.h"
#include "ostrel/common/error.h"
#include "ostrel/proto/messages.h"

namespace ostrel::git_core::rewrite {

// "Merged", or the refusal: conflicts are FAILED_PRECONDITION "Merge has conflicts and requires
// resolution." with the merge left in place and no restore point.
Result<std::string> run_merge(ServiceContext& ctx, const std::filesystem::path& path, std::string_view repo_id,
                              const gitclient::v1::GitMergeRequest& req);

}  // namespace ostrel::git_core::rewrite
