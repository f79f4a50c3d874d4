// The hook audit log's commands: list, clear and export one repository's entries.
#pragma once

#include "commands/dispatcher.h"

namespace ostrel::desktop::commands::hooks {

// The commands' handlers, listed in the folder's table.
void list_audit(AppState& app, CommandRequest req);
void clear_audit(AppState& app, CommandRequest req);
void export_audit(AppState& app, CommandRequest req);

}  // namespace ostrel::desktop::commands::hooks
