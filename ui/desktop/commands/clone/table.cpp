/*
 * Hands over the clone command's name paired with its handler.
 */
#include "commands/clone/table.h"

#include "commands/clone/clone_command.h"

namespace ostrel::desktop::commands::clone {

CommandTable table() {
  return {
      {"rpc_clone_repo", clone_repo},
  };
}

}  // namespace ostrel::desktop::commands::clone
