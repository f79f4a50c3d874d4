/*
 * Joins the folder's command names to their handlers for hygiene, opening and initialising
 * repositories, and opening paths or terminals; a handler without a row here is not listed.
 */
#include "commands/repo/table.h"

#include "commands/repo/hygiene_commands.h"
#include "commands/repo/open_commands.h"
#include "commands/repo/open_path_commands.h"

namespace ostrel::desktop::commands::repo {

CommandTable table() {
  return {
      {"rpc_repo_hygiene_get", get_hygiene}, {"rpc_repo_hygiene_save", save_hygiene},
      {"rpc_repo_open", repo_open},          {"rpc_repo_init", repo_init},
      {"rpc_open_path", open_path},          {"rpc_open_terminal", open_terminal},
  };
}

}  // namespace ostrel::desktop::commands::repo
