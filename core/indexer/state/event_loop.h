// The loop that turns queued file-system events into pending changes and publishes them: once
// the events have paused for a moment (so an edit reaches the status stream quickly), and at the
// latest 750 ms after the first pending one (so a stream of events still comes out in batches),
// until the event queue closes or a stop is requested.
#pragma once

#include <chrono>
#include <filesystem>
#include <stop_token>

#include "state/indexer_state.h"
#include "watch/watcher.h"

namespace ostrel::indexer::state {

inline constexpr std::chrono::milliseconds kFlushInterval{750};
inline constexpr std::chrono::milliseconds kFlushPause{40};

void run_event_loop(SharedState& state, const std::filesystem::path& root, watch::EventQueue& events,
                    std::stop_token stop, std::chrono::milliseconds interval = kFlushInterval,
                    std::chrono::milliseconds pause = kFlushPause);

}  // namespace ostrel::indexer::state
