/*
 * Binds the names the page calls to the history handlers; command_table picks this list up, and a
 * handler missing here is not installed.
 */
#include "commands/history/table.h"

#include "commands/history/commit_views.h"
#include "commands/history/history_commands.h"

namespace ostrel::desktop::commands::history {

CommandTable table() {
  return {
      {"rpc_commit_details", commit_details},
      {"rpc_repo_list_reflog", list_reflog},
      {"rpc_get_commit_distribution", commit_distribution},
      {"subscribe_history", subscribe_history},
      {"rpc_history_fetch_page", fetch_page},
  };
}

}  // namespace ostrel::desktop::commands::history
