// Identity and signing settings, global or of one repository, read and changed through the git
// service; both answer the settings in force with the origin of each value.
#pragma once

#include "commands/dispatcher.h"
#include "ostrel/proto/messages.h"

namespace ostrel::desktop::commands::config {

// "global" for 2, "repository" for 3, "default" for anything else.
std::string config_origin_label(std::int32_t origin);
Json map_config_payload(const gitclient::v1::GetConfigResponse& reply);

// The commands' handlers, listed in the folder's table.
void get_config(AppState& app, CommandRequest req);
void set_config(AppState& app, CommandRequest req);

}  // namespace ostrel::desktop::commands::config
