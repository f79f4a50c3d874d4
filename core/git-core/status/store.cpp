/*
 * Gives access to the shared status tables, notes the start of a listing and hands out the
 * per-repository locks.
 */
#include "status/store.h"

#include "context/context.h"
#include "ostrel/common/shared_slot.h"

namespace ostrel::git_core::status {

StatusCaches& status_caches(ServiceContext& ctx) { return made_on_first_use(ctx.status); }

ListingStart begin_listing(ServiceContext& ctx) {
  ListingStart start;
  start.invalidations = status_caches(ctx).invalidations.load();
  start.at = ctx.clock->steady_now();
  return start;
}

std::shared_ptr<std::mutex> status_lock(ServiceContext& ctx, const std::string& repo_id) {
  // Callers for the same repository get the same mutex, and each holds a share of it while using
  // it.
  return status_caches(ctx).locks.get_or_create(repo_id, [] { return std::make_shared<std::mutex>(); });
}

}  // namespace ostrel::git_core::status
