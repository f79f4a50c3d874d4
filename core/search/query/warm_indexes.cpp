#include "query/warm_indexes.h"

#include <malloc.h>

namespace ostrel::search::query {

namespace {

// Another call may be building this entry: its size then counts as it was before.
std::size_t entry_bytes(WarmEntry& e) {
  std::unique_lock lock(e.mu, std::try_to_lock);
  if (!lock) return 0;
  return (e.paths ? e.paths->bytes() : 0) + (e.commits ? e.commits->bytes() : 0);
}

}  // namespace

std::shared_ptr<WarmEntry> WarmIndexes::entry(const std::string& key) {
  std::lock_guard lock(mu_);
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if ((*it)->key == key) {
      entries_.splice(entries_.begin(), entries_, it);
      return entries_.front();
    }
  }
  auto e = std::make_shared<WarmEntry>();
  e->key = key;
  entries_.push_front(e);
  return e;
}

std::size_t WarmIndexes::bytes() {
  std::lock_guard lock(mu_);
  std::size_t total = 0;
  for (auto& e : entries_) total += entry_bytes(*e);
  return total;
}

void WarmIndexes::trim(bool rebuilt) {
  bool dropped = false;
  {
    std::lock_guard lock(mu_);
    while (entries_.size() > budget_.max_repositories) {
      entries_.pop_back();
      dropped = true;
    }
    std::size_t total = 0;
    for (auto it = entries_.begin(); it != entries_.end();) {
      std::size_t b = entry_bytes(**it);
      if (total + b > budget_.max_bytes) {
        it = entries_.erase(it);  // a call still reading it keeps its own reference
        dropped = true;
      } else {
        total += b;
        ++it;
      }
    }
  }
  // Hand freed memory back to the system, so what stays after a search is the budget and not
  // the high-water mark of the largest build.
  if (dropped || rebuilt) ::malloc_trim(0);
}

}  // namespace ostrel::search::query
