/*
 * Joins the folder's command names to their handlers; the handlers come from three headers, and a
 * command is reachable through this table only if it has a row here.
 */
#include "commands/remote/table.h"

#include "commands/remote/account_checks.h"
#include "commands/remote/remote_bindings.h"
#include "commands/remote/remote_commands.h"

namespace ostrel::desktop::commands::remote {

// The names are the strings callers send, so changing one breaks its callers even though
// everything still compiles.
CommandTable table() {
  return {
      {"rpc_repo_remote_account_test", account_test},
      {"rpc_repo_remote_transport_test", transport_test},
      {"rpc_repo_remote_account_bindings_list", list_bindings},
      {"rpc_repo_remote_account_binding_set", set_binding},
      {"rpc_repo_add_remote", add_remote},
      {"rpc_repo_remove_remote", remove_remote},
      {"rpc_repo_rename_remote", rename_remote},
      {"rpc_repo_set_remote_url", set_remote_url},
      {"rpc_repo_prune_remote", prune_remote},
  };
}

}  // namespace ostrel::desktop::commands::remote
