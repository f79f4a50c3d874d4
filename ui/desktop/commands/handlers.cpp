#include "commands/handlers.h"

#include "commands/changes/staging.h"
#include "commands/history/commit_views.h"
#include "commands/history/history_commands.h"
#include "commands/repository/open_commands.h"
#include "commands/status/status_reads.h"

namespace ostrel::desktop::commands {

void install_handlers(Dispatcher& dispatcher) {
  repository::install(dispatcher);
  status::install(dispatcher);
  history::install(dispatcher);
  history::install_commit_views(dispatcher);
  changes::install(dispatcher);
}

}  // namespace ostrel::desktop::commands
