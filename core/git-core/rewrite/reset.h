// Resetting the checked-out branch in soft, mixed or hard mode, inside a restore point that also
// records the status before and after; a hard reset over uncommitted changes takes none.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "context/context.h"
#include "ostrel/common/error.h"

namespace ostrel::git_core::rewrite {

// `mode` as sent: 1 soft, 3 hard, anything else mixed. Answers the reply's message.
Result<std::string> run_reset(ServiceContext& ctx, const std::filesystem::path& path, std::string_view repo_id,
                              const std::string& target, int mode);

}  // namespace ostrel::git_core::rewrite
