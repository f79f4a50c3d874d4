// The latest restore point of a repository's history operations, and its undo and redo, done by
// the git service; the application only shapes the restore point for the page.
#pragma once

#include "commands/dispatcher.h"
#include "commands/rewrite/records.h"
#include "commands/labels.h"

namespace ostrel::desktop::commands::rewrite {

RebaseCheckpointPayload rebase_checkpoint_payload(const gitclient::v1::RebaseCheckpoint& checkpoint);

// The commands' handlers, listed in the folder's table.
void latest(AppState& app, CommandRequest req);
void undo(AppState& app, CommandRequest req);
void redo(AppState& app, CommandRequest req);

}  // namespace ostrel::desktop::commands::rewrite
