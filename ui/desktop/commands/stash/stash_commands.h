// Stashes by their index in the git service's list: list, create, apply, pop, drop and branch.
#pragma once

#include "commands/dispatcher.h"

namespace ostrel::desktop::commands::stash {

// A reply that says the action failed is an error, never a success: its message, or a fixed
// text when it carries none.
std::optional<Failure> stash_reply_failure(const gitclient::v1::StashActionResponse& reply);

// The commands' handlers, listed in the folder's table.
void list_stashes(AppState& app, CommandRequest req);
void create(AppState& app, CommandRequest req);
void apply_stash(AppState& app, CommandRequest req);
void pop_stash(AppState& app, CommandRequest req);
void drop_stash(AppState& app, CommandRequest req);
void branch(AppState& app, CommandRequest req);

}  // namespace ostrel::desktop::commands::stash
