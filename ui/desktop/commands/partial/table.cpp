/*
 * Ties each partial-clone command name to its handler; configuring, reading and saving are
 * separate entries.
 */
#include "commands/partial/table.h"

#include "commands/partial/partial_commands.h"

namespace ostrel::desktop::commands::partial {

CommandTable table() {
  return {
      {"rpc_partial_configure", configure_partial},
      {"rpc_partial_get_config", get_partial_config},
      {"rpc_partial_save_config", save_partial_config},
  };
}

}  // namespace ostrel::desktop::commands::partial
