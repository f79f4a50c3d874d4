/*
 * Maps each command name the page calls to its handler, gathering three headers' handlers into one
 * table. The handlers are named without qualification, so short names such as start and reset must
 * stay unique within this namespace.
 */
#include "commands/rewrite/table.h"

#include "commands/rewrite/restore_points.h"
#include "commands/rewrite/history_operations.h"
#include "commands/rewrite/interactive_rebase.h"

namespace ostrel::desktop::commands::rewrite {

CommandTable table() {
  return {
      {"rpc_get_latest_rebase_checkpoint", latest},
      {"rpc_undo_latest_rebase", undo},
      {"rpc_redo_latest_rebase", redo},
      {"rpc_git_merge", merge},
      {"rpc_git_rebase", rebase},
      {"rpc_git_cherry_pick", cherry_pick},
      {"rpc_git_revert", revert},
      {"rpc_git_reset", reset},
      {"rpc_preview_interactive_rebase", preview},
      {"rpc_start_interactive_rebase", start},
  };
}

}  // namespace ostrel::desktop::commands::rewrite
