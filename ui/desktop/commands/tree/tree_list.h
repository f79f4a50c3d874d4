// One folder level of a commit's tree, as the git service lists it.
#pragma once

#include "commands/dispatcher.h"

namespace ostrel::desktop::commands::tree {

// The command's handler, listed in the folder's table.
void tree_list(AppState& app, CommandRequest req);

}  // namespace ostrel::desktop::commands::tree
