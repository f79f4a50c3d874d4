#include "commands/sync/table.h"

#include "commands/sync/pull_push.h"
#include "commands/sync/remote_account_tests.h"
#include "commands/sync/remote_bindings.h"
#include "commands/sync/remote_commands.h"

namespace ostrel::desktop::commands::sync {

CommandTable table() {
  return {
      {"rpc_git_pull", pull},
      {"rpc_git_push", push},
      {"rpc_repo_remote_account_test", account_test},
      {"rpc_repo_remote_transport_test", transport_test},
      {"rpc_repo_remote_account_bindings_list", list_bindings},
      {"rpc_repo_remote_account_binding_set", set_binding},
      {"rpc_repo_add_remote", add_remote},
      {"rpc_repo_remove_remote", remove_remote},
      {"rpc_repo_rename_remote", rename_remote},
      {"rpc_repo_set_remote_url", set_remote_url},
      {"rpc_repo_prune_remote", prune_remote},
      {"rpc_git_fetch", fetch},
  };
}

}  // namespace ostrel::desktop::commands::sync
