/*
 * Pairs the submodule command names the page sends with their handlers; renaming a handler leaves
 * the names on the left unchanged.
 */
#include "commands/submodule/table.h"

#include "commands/submodule/submodule_commands.h"

namespace ostrel::desktop::commands::submodule {

CommandTable table() {
  return {
      {"rpc_list_submodules", list},
      {"rpc_submodule_add", add},
      {"rpc_submodule_update", submodule_update},
      {"rpc_submodule_deinit", submodule_deinit},
      {"rpc_submodule_remove", submodule_remove},
  };
}

}  // namespace ostrel::desktop::commands::submodule
