// The hook panel's commands: list, run, compare, switch and install hooks, the pre-commit tool,
// and the repository's lines of the hook audit log (listed by the git service, cleared and
// exported here on the log file itself).
#pragma once

#include "commands/dispatcher.h"
#include "commands/hooks/records.h"
#include "ostrel/proto/messages.h"

namespace ostrel::desktop::commands::hooks {

HookEntryPayload map_hook_entry(const ::gitclient::v1::HookEntry& entry);
Json map_hooks_list(const ::gitclient::v1::ListHooksResponse& reply);

// "hooks-audit-{id with / \ : as -}-{seconds}.jsonl".
std::string audit_export_file_name(std::string_view repo_id, std::uint64_t unix_seconds);

// The commands' handlers, listed in the folder's table.
void list_hooks(AppState& app, CommandRequest req);
void run_hook(AppState& app, CommandRequest req);
void diff_hook(AppState& app, CommandRequest req);
void set_enabled(AppState& app, CommandRequest req);
void install_sample(AppState& app, CommandRequest req);
void manage_pre_commit(AppState& app, CommandRequest req);

}  // namespace ostrel::desktop::commands::hooks
