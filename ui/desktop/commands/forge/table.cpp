/*
 * Binds the forge command names to their handlers for accounts, CI and pull requests; a name is
 * the key a command is looked up by, so a renamed entry no longer answers callers using the old
 * one.
 */
#include "commands/forge/table.h"

#include "commands/forge/account_check.h"
#include "commands/forge/accounts.h"
#include "commands/forge/ci_checks.h"
#include "commands/forge/pull_requests.h"

namespace ostrel::desktop::commands::forge {

CommandTable table() {
  return {
      {"rpc_forge_accounts_test", test_account},
      {"rpc_forge_accounts_set_default", set_default},
      {"rpc_forge_accounts_list_preferences", list_preferences},
      {"rpc_system_refresh_forge_adapters", refresh},
      {"rpc_ci_get_status", get_status},
      {"rpc_ci_rerun", rerun},
      {"rpc_pr_list", list},
      {"rpc_pr_view", view},
      {"rpc_pr_merge", merge},
      {"rpc_pr_review", review},
      {"rpc_pr_comment", comment},
  };
}

}  // namespace ostrel::desktop::commands::forge
