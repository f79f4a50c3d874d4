// A value made on first use in a slot that many threads read, such as a service's caches.
#pragma once

#include <atomic>
#include <memory>
#include <utility>

namespace ostrel {

// The slot's value, made from `args` when the slot is empty. When two threads race to make it, the
// atomic exchange keeps the first one made and both use it.
template <class T, class... Args>
T& made_on_first_use(std::shared_ptr<T>& slot, Args&&... args) {
  if (auto current = std::atomic_load(&slot)) return *current;
  auto fresh = std::make_shared<T>(std::forward<Args>(args)...);
  std::shared_ptr<T> expected;
  if (std::atomic_compare_exchange_strong(&slot, &expected, fresh)) return *fresh;
  return *expected;
}

}  // namespace ostrel
