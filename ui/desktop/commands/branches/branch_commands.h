// Branch and tag lists, branch creation and tag deletion: relays to the git service with the
// page's argument defaults and the shaping of the two list replies.
#pragma once

#include "commands/dispatcher.h"
#include "commands/repo_records.h"

namespace ostrel::desktop::commands::branches {

// Nothing for an entry without a name.
std::optional<BranchDetailsPayload> map_branch_details(const gitclient::v1::BranchInfo& info);
TagEntryPayload map_tag_info(const gitclient::v1::TagInfo& info);
TagEntryPayload map_tag_name(const std::string& name);

void install(Dispatcher& dispatcher);

}  // namespace ostrel::desktop::commands::branches
