// The credential the user bound to the remote in use, or chose for the forge host.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::git_core::remote {

// git's credential request: key -> value, the last of repeated keys winning.
using RequestMap = std::map<std::string, std::string>;

// The normalised host of "wwwhost", else of "host", with its port unless it is the default of the
// request's protocol; none when absent or normalised to nothing.
std::optional<std::string> query_host(const RequestMap& request);

// Trimmed of white space, then double quotes, then "/", then every trailing ".git".
std::string normalize_remote_path(std::string_view text);

void push_unique(std::vector<std::string>& names, const std::string& name);

// From the active remote in the environment, else the current directory's registered repository
// and its remote matching the request, else the forge account preference of the host. Never fails:
// a file that cannot be read makes its source yield nothing, and its problem (once each) is added
// to `problems` for the person to see.
std::optional<std::string> preferred_credential_id_for_query(const RequestMap& request,
                                                             std::vector<std::string>* problems = nullptr);

}  // namespace ostrel::git_core::remote
