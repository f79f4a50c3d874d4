/*
 * Maps the five conflict command names to their handlers: predict a merge, read the state, settle
 * a file, then continue or abort the operation.
 */
#include "commands/conflicts/table.h"

#include "commands/conflicts/conflicts.h"

namespace ostrel::desktop::commands::conflicts {

CommandTable table() {
  return {
      {"rpc_git_conflict_preflight", preflight},
      {"rpc_git_get_conflict_state", conflict_state},
      {"rpc_git_resolve_conflict_file", resolve_file},
      {"rpc_git_continue_conflict_operation", continue_operation},
      {"rpc_git_abort_conflict_operation", abort_operation},
  };
}

}  // namespace ostrel::desktop::commands::conflicts
