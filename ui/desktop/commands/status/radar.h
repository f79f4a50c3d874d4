// How repositories stand against their upstreams: the radar over many repositories and the
// ahead/behind counts of one.
#pragma once

#include "commands/dispatcher.h"
#include "ostrel/proto/messages.h"

namespace ostrel::desktop::commands::status {

Json map_repo_radar_payload(gitclient::v1::RepoRadarResponse reply);
Json ahead_behind_reply_body(const gitclient::v1::AheadBehindResponse& reply);

// The commands' handlers, listed in the folder's table.
void repo_get_radar(AppState& app, CommandRequest req);
void get_ahead_behind(AppState& app, CommandRequest req);

}  // namespace ostrel::desktop::commands::status
