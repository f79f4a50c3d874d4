/*
 * Maps the three worktree command names to their handlers; delete goes to remove, as `delete` is a
 * C++ keyword.
 */
#include "commands/worktree/table.h"

#include "commands/worktree/worktree_commands.h"

namespace ostrel::desktop::commands::worktree {

CommandTable table() {
  return {
      {"rpc_worktree_list", list},
      {"rpc_worktree_create", create},
      {"rpc_worktree_delete", remove},
  };
}

}  // namespace ostrel::desktop::commands::worktree
