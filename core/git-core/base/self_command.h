// Command lines that git runs to call back into this program (the credential helper, the policy
// hooks): the executable's own path, quoted as a literal shell word.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ostrel::git_core {

// A double-quoted shell word the shell takes literally (\, ", $ and ` escaped).
std::string shell_double_quote(std::string_view s);

// The running executable's absolute path (lossy UTF-8), or nothing.
std::optional<std::string> current_exe_path();

}  // namespace ostrel::git_core
