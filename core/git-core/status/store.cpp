#include "status/store.h"

#include "base/context.h"
#include "status/invalidate.h"

namespace ostrel::git_core {

StatusCaches& status_caches(Globals& globals) {
  // Made on first use; the atomic exchange keeps one instance when two requests race to make it.
  auto current = std::atomic_load(&globals.status);
  if (current) return *current;
  auto fresh = std::make_shared<StatusCaches>();
  std::shared_ptr<StatusCaches> expected;
  if (std::atomic_compare_exchange_strong(&globals.status, &expected, fresh)) return *fresh;
  return *expected;
}

void invalidate_status(Globals& globals, std::string_view repo_id) {
  StatusCaches& c = status_caches(globals);
  std::string key(repo_id);
  c.snapshots.erase(key);
  c.summaries.erase(key);
  c.warm_seeds.erase(key);
}

}  // namespace ostrel::git_core
