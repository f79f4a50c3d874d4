// The repository hygiene dialog's two commands: the state of the root ".gitignore" and
// ".gitattributes" with the git service's suggestions, stacks and LFS facts, and saving both
// files at once. Every rule about the files belongs to the git service.
#pragma once

#include "commands/dispatcher.h"
#include "ostrel/proto/messages.h"

namespace ostrel::desktop::commands::repo {

// The reply as the interface reads it; an absent file entry becomes the empty file state.
Json map_repo_hygiene_payload(const gitclient::v1::GetRepoHygieneResponse& reply);

// The commands' handlers, listed in the folder's table.
void get_hygiene(AppState& app, CommandRequest req);
void save_hygiene(AppState& app, CommandRequest req);

}  // namespace ostrel::desktop::commands::repo
