/*
 * Pairs the names of the three remote git commands with the functions that handle them.
 */
#include "commands/sync/table.h"

#include "commands/sync/pull_push.h"

namespace ostrel::desktop::commands::sync {

CommandTable table() {
  return {
      {"rpc_git_pull", pull},
      {"rpc_git_push", push},
      {"rpc_git_fetch", fetch},
  };
}

}  // namespace ostrel::desktop::commands::sync
