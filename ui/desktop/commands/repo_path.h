// The folder of a repository id, read from the git service's registry in the run directory, for
// the commands that work on the folder themselves instead of asking the gateway.
#pragma once

#include <string>
#include <string_view>

#include "ostrel/common/error.h"

namespace ostrel::desktop::commands {

// "repos/<id>.path" in the run directory, trimmed; read afresh on every call. Errors (plain texts
// the callers pass on as their own): "Repository path not found in registry" for an id that is no
// single file name or has no entry, "Repository path is empty", the run directory's and the read's
// own texts.
Result<std::string> repo_path_from_registry(std::string_view repo_id);

}  // namespace ostrel::desktop::commands
