// One file's line diff, semantic diff or git patch between two states, read from the diff service;
// modes, operation kinds and line types stay the engine's numbers.
#pragma once

#include "commands/dispatcher.h"
#include "ostrel/proto/messages.h"

namespace ostrel::desktop::commands::diff {

Json diff_payload(const gitclient::v1::DiffResponse& reply);
Json semantic_diff_payload(const gitclient::v1::SemanticDiffResponse& reply);
// git's patch of one file ({"patch": text}); an error when its bytes are not UTF-8 text.
Result<Json> patch_payload(const gitclient::v1::DiffResponse& reply, const std::string& path);

// The commands' handlers, listed in the folder's table.
void diff_get(AppState& app, CommandRequest req);
void diff_semantic_get(AppState& app, CommandRequest req);

}  // namespace ostrel::desktop::commands::diff
