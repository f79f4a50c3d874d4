// Applying a patch text to a working tree (and the index when asked) with git apply: checked
// first, its paths listed, then applied. Runs git itself; the repository is named by its path.
#pragma once

#include <string>
#include <vector>

#include "commands/dispatcher.h"

namespace ostrel::desktop::commands::staging {

// The paths of `git apply --numstat` output: the third column of each line, binary files too.
std::vector<std::string> numstat_paths(const std::string& output);

// The commands' handlers, listed in the folder's table.
void apply_patch(AppState& app, CommandRequest req);

}  // namespace ostrel::desktop::commands::staging
