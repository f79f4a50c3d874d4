// The latest restore point of a repository's history operations, and its undo and redo, done by
// the git service; the application only shapes the checkpoint for the page.
#pragma once

#include "commands/dispatcher.h"
#include "commands/repo_records.h"

namespace ostrel::desktop::commands::integration {

RebaseCheckpointPayload rebase_checkpoint_payload(const gitclient::v1::RebaseCheckpoint& checkpoint);

void install_checkpoints(Dispatcher& dispatcher);

}  // namespace ostrel::desktop::commands::integration
