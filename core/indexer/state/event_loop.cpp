#include "state/event_loop.h"

#include <algorithm>
#include <optional>

namespace ostrel::indexer::state {

void run_event_loop(SharedState& state, const std::filesystem::path& root, watch::EventQueue& events,
                    std::stop_token stop, std::chrono::milliseconds interval, std::chrono::milliseconds pause) {
  using Clock = std::chrono::steady_clock;
  std::optional<Clock::time_point> first_event;  // of the batch being gathered
  Clock::time_point last_event;
  while (!stop.stop_requested()) {
    auto now = Clock::now();
    if (first_event && (now - last_event >= pause || now - *first_event >= interval)) {
      state.flush();
      first_event.reset();
      continue;
    }
    // Wake at least every 100 ms so a stop request is seen.
    auto wait_until = now + std::chrono::milliseconds(100);
    if (first_event) wait_until = std::min({wait_until, last_event + pause, *first_event + interval});
    bool closed = false;
    if (auto event = events.receive_until(wait_until, &closed)) {
      state.record(root, *event);
      last_event = Clock::now();
      if (!first_event) first_event = last_event;
    } else if (closed) {
      return;
    }
  }
}

}  // namespace ostrel::indexer::state
