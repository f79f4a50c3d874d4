// The commit policy commands: read, save and list policies through the git service, check a
// commit against one, and tell whether the policy's hooks are in place in the repository.
#pragma once

#include "commands/dispatcher.h"
#include "commands/policy/records.h"
#include "ostrel/proto/messages.h"

namespace ostrel::desktop::commands::policy {

// The interface's stand-in where it has no policy: "allow_unsigned_merges" true, the rest off.
UiPolicyConfig default_ui_policy();
UiPolicyConfig map_policy(const ::gitclient::v1::Policy& policy);

// The commands' handlers, listed in the folder's table.
void get_policy(AppState& app, CommandRequest req);
void set_policy(AppState& app, CommandRequest req);
void list_policies(AppState& app, CommandRequest req);
void validate_commit(AppState& app, CommandRequest req);
void get_enforcement(AppState& app, CommandRequest req);

}  // namespace ostrel::desktop::commands::policy
