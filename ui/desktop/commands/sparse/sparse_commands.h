// Sparse checkout with the interface's saved profiles, and partial-clone remotes with the
// interface's saved settings: the git service applies them; the saved forms live in the run
// directory.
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
void configure_partial(AppState& app, CommandRequest req);
void get_partial_config(AppState& app, CommandRequest req);
void save_partial_config(AppState& app, CommandRequest req);

}  // namespace ostrel::desktop::commands::sparse
