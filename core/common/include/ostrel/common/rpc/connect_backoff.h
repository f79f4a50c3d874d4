// Connecting to a service that may still be starting: attempts with doubling pauses, then one last
// attempt. The gateway (its backends) and the AI engine (the credential service) both start this way.
#pragma once

#include <grpcpp/grpcpp.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace ostrel {

struct ConnectBackoff {
  int attempts = 10;
  std::chrono::milliseconds first_pause{200};
  std::chrono::milliseconds max_pause{5000};
};

// A channel when the attempt connected, otherwise the transport's error text.
struct ConnectAttempt {
  std::shared_ptr<grpc::Channel> channel;
  std::string error;
};

// Calls `attempt(false)` up to `backoff.attempts` times, reporting each failure to
// `on_retry(attempt_number, error)` and pausing (doubled each time, up to the ceiling), then
// `attempt(true)` once more. Returns the first attempt that connected, or the last one.
template <class Attempt, class OnRetry>
ConnectAttempt connect_with_backoff(const ConnectBackoff& backoff, Attempt&& attempt, OnRetry&& on_retry) {
  auto pause = backoff.first_pause;
  for (int number = 1; number <= backoff.attempts; ++number) {
    ConnectAttempt tried = attempt(false);
    if (tried.channel) return tried;
    on_retry(number, tried.error);
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, backoff.max_pause);
  }
  return attempt(true);
}

}  // namespace ostrel
