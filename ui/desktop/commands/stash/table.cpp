/*
 * Links the six stash command names to the handlers that answer them, so the name in a request
 * decides which stash function runs.
 */
#include "commands/stash/table.h"

#include "commands/stash/stash_commands.h"

namespace ostrel::desktop::commands::stash {

CommandTable table() {
  return {
      {"rpc_repo_list_stashes", list_stashes}, {"rpc_repo_stash_create", create},
      {"rpc_repo_stash_apply", apply_stash},   {"rpc_repo_stash_pop", pop_stash},
      {"rpc_repo_stash_drop", drop_stash},     {"rpc_repo_stash_branch", branch},
  };
}

}  // namespace ostrel::desktop::commands::stash
