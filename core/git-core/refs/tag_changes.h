// Tag creation, deletion and the tag refspecs of pushes.
#pragma once

#include <git2.h>
#include "ostrel/common/error.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/libgit2.h"
#include "context/context.h"

namespace ostrel::git_core::refs {

// git arguments for a new tag. Name and target follow "--end-of-options" so that neither is
// ever read as an option; a name beginning with "-" is refused.
Result<std::vector<std::string>> build_create_tag_args(std::string_view name, std::string_view target,
                                                       std::string_view message, bool is_signed);

// Trims and drops every leading "refs/tags/".
std::string normalize_tag_name(std::string_view text);
std::string build_tag_push_refspec(std::string_view tag, bool force, bool del);

// The checks and work of CreateTag and DeleteTag after the repository is resolved.
Result<> create_tag(ServiceContext& ctx, const std::filesystem::path& path, std::string_view repo_id,
                    std::string_view name, std::string_view target, std::string_view message, bool is_signed);
Result<> delete_tag(ServiceContext& ctx, const std::filesystem::path& path, std::string_view repo_id,
                    std::string_view name);

}  // namespace ostrel::git_core::refs
