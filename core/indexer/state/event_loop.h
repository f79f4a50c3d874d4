// The loop that turns queued file-system events into pending changes and publishes them every
// 750 ms, until the event queue closes or a stop is requested.
#pragma once

#include <chrono>
#include <filesystem>
#include <stop_token>

#include "state/indexer_state.h"
#include "watch/watcher.h"

namespace ostrel::indexer::state {

inline constexpr std::chrono::milliseconds kFlushInterval{750};

void run_event_loop(SharedState& state, const std::filesystem::path& root, watch::EventQueue& events,
                    std::stop_token stop, std::chrono::milliseconds interval = kFlushInterval);

}  // namespace ostrel::indexer::state
