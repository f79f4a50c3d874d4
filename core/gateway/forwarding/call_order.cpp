/*
 * Keeps one waiting line per key: enter runs the first caller's start at once and queues later
 * ones, and each leave posts the oldest waiter to the runner or, when none waits, erases the key.
 */
#include "forwarding/call_order.h"

namespace ostrel::gateway::forwarding {

void OrderedLines::enter(const std::string& key, Start start) {
  {
    std::lock_guard g(mu_);
    auto [it, fresh] = lines_.try_emplace(key);
    if (!fresh) {
      it->second.push_back(std::move(start));
      return;
    }
  }
  // Called with the lock released, because a start may itself call leave, which takes the same
  // mutex.
  start(true);
}

void OrderedLines::leave(const std::string& key) {
  Start next;
  {
    std::lock_guard g(mu_);
    auto it = lines_.find(key);
    if (it == lines_.end()) return;
    if (it->second.empty()) {
      lines_.erase(it);
      return;
    }
    next = std::move(it->second.front());
    it->second.pop_front();
  }
  // The key stays held on the next caller's behalf until it leaves in turn.
  auto shared = std::make_shared<Start>(std::move(next));
  if (!runner_.post([shared](std::stop_token) { (*shared)(true); })) (*shared)(false);
}

std::size_t OrderedLines::busy_keys() const {
  std::lock_guard g(mu_);
  return lines_.size();
}

}  // namespace ostrel::gateway::forwarding
