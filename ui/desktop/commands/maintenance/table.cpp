/*
 * Ties each maintenance command name to its handler; the name strings are what a request must
 * match.
 */
#include "commands/maintenance/table.h"

#include "commands/maintenance/maintenance_commands.h"

namespace ostrel::desktop::commands::maintenance {

CommandTable table() {
  return {
      {"rpc_maintenance_run", run_maintenance},
      {"rpc_maintenance_get_status", maintenance_status},
  };
}

}  // namespace ostrel::desktop::commands::maintenance
