#include "state/event_loop.h"

namespace ostrel::indexer::state {

void run_event_loop(SharedState& state, const std::filesystem::path& root, watch::EventQueue& events,
                    std::stop_token stop, std::chrono::milliseconds interval) {
  auto next_tick = std::chrono::steady_clock::now();  // the first tick fires at once
  while (!stop.stop_requested()) {
    auto now = std::chrono::steady_clock::now();
    if (now >= next_tick) {
      state.flush();
      next_tick += interval;
      if (next_tick < now) next_tick = now + interval;
      continue;
    }
    // Wake at least every 100 ms so a stop request is seen.
    auto wait_until = std::min(next_tick, now + std::chrono::milliseconds(100));
    bool closed = false;
    if (auto event = events.receive_until(wait_until, &closed)) {
      state.record(root, *event);
    } else if (closed) {
      return;
    }
  }
}

}  // namespace ostrel::indexer::state
