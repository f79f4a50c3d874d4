#include "status/store.h"

#include "context/context.h"

namespace ostrel::git_core::status {

StatusCaches& status_caches(ServiceContext& ctx) {
  // Made on first use; the atomic exchange keeps one instance when two requests race to make it.
  auto current = std::atomic_load(&ctx.status);
  if (current) return *current;
  auto fresh = std::make_shared<StatusCaches>();
  std::shared_ptr<StatusCaches> expected;
  if (std::atomic_compare_exchange_strong(&ctx.status, &expected, fresh)) return *fresh;
  return *expected;
}

ListingStart begin_listing(ServiceContext& ctx) {
  ListingStart start;
  start.invalidations = status_caches(ctx).invalidations.load();
  start.at = ctx.clock->steady_now();
  return start;
}

std::shared_ptr<std::mutex> status_lock(ServiceContext& ctx, const std::string& repo_id) {
  return status_caches(ctx).locks.get_or_create(repo_id, [] { return std::make_shared<std::mutex>(); });
}

}  // namespace ostrel::git_core::status
