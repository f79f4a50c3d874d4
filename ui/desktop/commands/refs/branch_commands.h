// Branch and tag lists, branch creation and tag deletion: relays to the git service with the
// page's argument defaults and the shaping of the two list replies.
#pragma once

#include "commands/dispatcher.h"
#include "commands/refs/records.h"
#include "commands/labels.h"

namespace ostrel::desktop::commands::refs {

// Nothing for an entry without a name.
std::optional<BranchDetailsPayload> map_branch_details(const gitclient::v1::BranchInfo& info);
TagEntryPayload map_tag_info(const gitclient::v1::TagInfo& info);
TagEntryPayload map_tag_name(const std::string& name);

// The commands' handlers, listed in the folder's table.
void list_branches(AppState& app, CommandRequest req);
void list_branch_details(AppState& app, CommandRequest req);
// One page of branches holding a text, for lists that show a window of a long listing.
void list_branch_page(AppState& app, CommandRequest req);
void create_branch(AppState& app, CommandRequest req);
void list_tags(AppState& app, CommandRequest req);
void delete_tag(AppState& app, CommandRequest req);
void rename_branch(AppState& app, CommandRequest req);
void delete_branch(AppState& app, CommandRequest req);
void set_branch_upstream(AppState& app, CommandRequest req);
void checkout(AppState& app, CommandRequest req);
void create_tag(AppState& app, CommandRequest req);

}  // namespace ostrel::desktop::commands::refs
