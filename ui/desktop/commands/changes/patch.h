// Applying a patch text to a working tree (and the index when asked) with git apply: checked
// first, its paths listed, then applied. Runs git itself; the repository is named by its path.
#pragma once

#include <string>
#include <vector>

#include "commands/dispatcher.h"

namespace ostrel::desktop::commands::changes {

// The paths of `git apply --numstat` output: the third column of each line, binary files too.
std::vector<std::string> numstat_paths(const std::string& output);

void install_patch(Dispatcher& dispatcher);

}  // namespace ostrel::desktop::commands::changes
