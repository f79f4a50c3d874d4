/*
 * Lists the two settings commands, one reading and one changing, with their handlers.
 */
#include "commands/config/table.h"

#include "commands/config/identity_config.h"

namespace ostrel::desktop::commands::config {

CommandTable table() {
  return {
      {"rpc_repo_get_config", get_config},
      {"rpc_repo_set_config", set_config},
  };
}

}  // namespace ostrel::desktop::commands::config
