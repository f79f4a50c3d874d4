// Linked worktrees: list, create and delete through the worktree service.
#pragma once

#include "commands/dispatcher.h"

namespace ostrel::desktop::commands::worktrees {

// A progress reply that carries an error is a failure: the error's reason, else its code.
std::optional<std::string> progress_failure(const gitclient::v1::OperationProgress& progress);

void install(Dispatcher& dispatcher);

}  // namespace ostrel::desktop::commands::worktrees
