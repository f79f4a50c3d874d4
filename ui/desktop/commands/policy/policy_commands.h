// The commit policy commands: read, save and list policies through the git service, check a
// commit against one, and tell whether the policy's hooks are in place in the repository.
#pragma once

#include "commands/dispatcher.h"
#include "commands/integration_records.h"
#include "ostrel/proto/messages.h"

namespace ostrel::desktop::commands::policy {

// The interface's stand-in where it has no policy: "allow_unsigned_merges" true, the rest off.
UiPolicyConfig default_ui_policy();
UiPolicyConfig map_policy(const ::gitclient::v1::Policy& policy);

void install(Dispatcher& dispatcher);

}  // namespace ostrel::desktop::commands::policy
