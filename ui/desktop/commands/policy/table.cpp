/*
 * Pairs the policy command names with their handlers; a new handler needs a row here to be part of
 * the table.
 */
#include "commands/policy/table.h"

#include "commands/policy/policy_commands.h"

namespace ostrel::desktop::commands::policy {

CommandTable table() {
  return {
      {"rpc_policy_get", get_policy},
      {"rpc_policy_set", set_policy},
      {"rpc_policy_list_all", list_policies},
      {"rpc_policy_validate_commit", validate_commit},
      {"rpc_policy_get_enforcement", get_enforcement},
  };
}

}  // namespace ostrel::desktop::commands::policy
