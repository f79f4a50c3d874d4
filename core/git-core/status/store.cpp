#include "status/store.h"

#include "base/context.h"

namespace ostrel::git_core::status {

StatusCaches& status_caches(ServiceContext& globals) {
  // Made on first use; the atomic exchange keeps one instance when two requests race to make it.
  auto current = std::atomic_load(&globals.status);
  if (current) return *current;
  auto fresh = std::make_shared<StatusCaches>();
  std::shared_ptr<StatusCaches> expected;
  if (std::atomic_compare_exchange_strong(&globals.status, &expected, fresh)) return *fresh;
  return *expected;
}

}  // namespace ostrel::git_core::status
