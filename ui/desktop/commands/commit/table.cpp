/*
 * Pairs the commit command's name with the handler that runs it.
 */
#include "commands/commit/table.h"

#include "commands/commit/commit.h"

namespace ostrel::desktop::commands::commit {

CommandTable table() {
  return {
      {"rpc_git_commit", git_commit},
  };
}

}  // namespace ostrel::desktop::commands::commit
