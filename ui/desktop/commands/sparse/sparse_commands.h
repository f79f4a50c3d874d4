// Sparse checkout with the interface's saved profiles: the git service applies a profile; the
// saved ones live in the run directory.
#pragma once

#include "commands/dispatcher.h"

namespace ostrel::desktop::commands::sparse {

// The commands' handlers, listed in the folder's table.
void get_sparse_profile(AppState& app, CommandRequest req);
void set_sparse_profile(AppState& app, CommandRequest req);
void list_sparse_profiles(AppState& app, CommandRequest req);
void load_saved_profiles(AppState& app, CommandRequest req);
void save_profile(AppState& app, CommandRequest req);
void delete_profile(AppState& app, CommandRequest req);

}  // namespace ostrel::desktop::commands::sparse
