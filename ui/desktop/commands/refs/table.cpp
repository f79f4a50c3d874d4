/*
 * Ties the names the page calls to their handlers in branch_commands.h. A new handler needs an
 * entry here to be reachable through this table, and a changed name has to change in the page as
 * well.
 */
#include "commands/refs/table.h"

#include "commands/refs/branch_commands.h"

namespace ostrel::desktop::commands::refs {

CommandTable table() {
  return {
      {"rpc_repo_list_branches", list_branches},
      {"rpc_repo_list_branch_details", list_branch_details},
      {"rpc_repo_create_branch", create_branch},
      {"rpc_repo_list_tags", list_tags},
      {"rpc_repo_delete_tag", delete_tag},
      {"rpc_repo_rename_branch", rename_branch},
      {"rpc_repo_delete_branch", delete_branch},
      {"rpc_repo_set_branch_upstream", set_branch_upstream},
      {"rpc_repo_checkout", checkout},
      {"rpc_repo_create_tag", create_tag},
      {"rpc_repo_list_branch_page", list_branch_page},
  };
}

}  // namespace ostrel::desktop::commands::refs
