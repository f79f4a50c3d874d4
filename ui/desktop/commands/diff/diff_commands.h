// One file's line diff and structural diff between two states, read from the diff service; modes,
// operation kinds and line types stay the engine's numbers.
#pragma once

#include "commands/dispatcher.h"
#include "ostrel/proto/messages.h"

namespace ostrel::desktop::commands::diff {

Json diff_payload(const gitclient::v1::DiffResponse& reply);
Json semantic_diff_payload(const gitclient::v1::SemanticDiffResponse& reply);

void install(Dispatcher& dispatcher);

}  // namespace ostrel::desktop::commands::diff
