/*
 * Pairs three rpc_system command names, as the page must send them, with the functions that answer
 * them.
 */
#include "commands/diagnostics/table.h"

#include "commands/diagnostics/diagnostics_commands.h"

namespace ostrel::desktop::commands::diagnostics {

CommandTable table() {
  return {
      {"rpc_system_get_health", get_health},
      {"rpc_system_set_telemetry", set_telemetry},
      {"rpc_system_export_diagnostics", export_diagnostics},
  };
}

}  // namespace ostrel::desktop::commands::diagnostics
