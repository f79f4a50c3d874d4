/*
 * Pairs the two diff command names with the handlers that answer them.
 */
#include "commands/diff/table.h"

#include "commands/diff/diff_commands.h"

namespace ostrel::desktop::commands::diff {

CommandTable table() {
  return {
      {"rpc_diff_get", diff_get},
      {"rpc_diff_semantic_get", diff_semantic_get},
  };
}

}  // namespace ostrel::desktop::commands::diff
