/*
 * Binds the command names the page calls to the handlers for the audit log, the hooks and the
 * proposed actions.
 */
#include "commands/hooks/table.h"

#include "commands/hooks/audit_commands.h"
#include "commands/hooks/hook_commands.h"
#include "commands/hooks/proposed_actions.h"

namespace ostrel::desktop::commands::hooks {

// The names are plain strings, so a misspelt one still compiles and shows only when the command is
// called.
CommandTable table() {
  return {
      {"rpc_hooks_list_audit", list_audit},
      {"rpc_hooks_clear_audit", clear_audit},
      {"rpc_hooks_export_audit", export_audit},
      {"rpc_hooks_list", list_hooks},
      {"rpc_hooks_run", run_hook},
      {"rpc_hooks_diff", diff_hook},
      {"rpc_hooks_set_enabled", set_enabled},
      {"rpc_hooks_install_sample", install_sample},
      {"rpc_hooks_manage_pre_commit", manage_pre_commit},
      {"subscribe_proposed_actions", subscribe},
      {"rpc_run_proposed_action", run_action},
  };
}

}  // namespace ostrel::desktop::commands::hooks
