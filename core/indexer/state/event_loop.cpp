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
    // At rest nothing wakes the loop but an event or the stop request (a day is a bound the
    // clocks' arithmetic surely holds).
    auto wait_until =
        first_event ? std::min(last_event + pause, *first_event + interval) : now + std::chrono::hours(24);
    bool closed = false;
    if (auto event = events.receive_until(wait_until, stop, &closed)) {
      state.record(root, *event);
      last_event = Clock::now();
      if (!first_event) first_event = last_event;
    } else if (closed) {
      return;
    }
  }
}

}  // namespace ostrel::indexer::state
