// The credential the user bound to the remote in use, or chose for the forge host.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "modes/credential_helper.h"

namespace ostrel::git_core::remote {

// Trimmed of white space, then double quotes, then "/", then every trailing ".git".
std::string normalize_remote_path(std::string_view text);

void push_unique(std::vector<std::string>& names, const std::string& name);

// From the active remote in the environment, else the current directory's registered repository
// and its remote matching the request, else the forge account preference of the host. Never fails.
std::optional<std::string> preferred_credential_id_for_query(const modes::RequestMap& request);

}  // namespace ostrel::git_core::remote
