// The unified diff of everything staged, as git prints it for the user.
#pragma once

#include "ostrel/common/error.h"

#include <filesystem>
#include <string>

#include "context/context.h"

namespace ostrel::git_core::staging {

// git diff --staged in `workdir`; the whole standard output as lossy UTF-8 text.
Result<> get_staged_diff(const ServiceContext& ctx, const std::filesystem::path& workdir, std::string* diff);

}  // namespace ostrel::git_core::staging
