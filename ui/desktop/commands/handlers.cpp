#include "commands/handlers.h"

#include "commands/branches/branch_commands.h"
#include "commands/changes/commit.h"
#include "commands/changes/hunks.h"
#include "commands/changes/patch.h"
#include "commands/changes/staged_diff.h"
#include "commands/changes/staging.h"
#include "commands/diff/diff_commands.h"
#include "commands/history/commit_views.h"
#include "commands/history/history_commands.h"
#include "commands/integration/checkpoints.h"
#include "commands/integration/conflicts.h"
#include "commands/integration/interactive_rebase.h"
#include "commands/integration/proposed_actions.h"
#include "commands/integration/history_operations.h"
#include "commands/repository/identity_config.h"
#include "commands/repository/open_commands.h"
#include "commands/repository/open_path_commands.h"
#include "commands/stash/stash_commands.h"
#include "commands/status/radar.h"
#include "commands/submodules/submodule_commands.h"
#include "commands/sync/pull_push.h"
#include "commands/sync/remote_bindings.h"
#include "commands/sync/remote_commands.h"
#include "commands/worktrees/worktree_commands.h"
#include "commands/status/status_reads.h"

namespace ostrel::desktop::commands {

void install_handlers(Dispatcher& dispatcher) {
  repository::install(dispatcher);
  repository::install_identity_config(dispatcher);
  repository::install_open_path(dispatcher);
  status::install(dispatcher);
  status::install_radar(dispatcher);
  history::install(dispatcher);
  history::install_commit_views(dispatcher);
  changes::install(dispatcher);
  changes::install_commit(dispatcher);
  changes::install_staged_diff(dispatcher);
  changes::install_hunks(dispatcher);
  changes::install_patch(dispatcher);
  diff::install(dispatcher);
  integration::install(dispatcher);
  integration::install_conflicts(dispatcher);
  integration::install_checkpoints(dispatcher);
  integration::install_interactive_rebase(dispatcher);
  integration::install_proposed_actions(dispatcher);
  branches::install(dispatcher);
  sync::install(dispatcher);
  sync::install_remotes(dispatcher);
  sync::install_bindings(dispatcher);
  stash::install(dispatcher);
  worktrees::install(dispatcher);
  submodules::install(dispatcher);
}

}  // namespace ostrel::desktop::commands
