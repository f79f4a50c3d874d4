#include "status/invalidate.h"

#include "status/store.h"

namespace ostrel::git_core::status {

void invalidate_status(ServiceContext& ctx, std::string_view repo_id) {
  StatusCaches& c = status_caches(ctx);
  std::string key(repo_id);
  // First, so a computation running now cannot store its result after the erase below.
  ++c.invalidations;
  c.snapshots.erase(key);
  c.summaries.erase(key);
  c.warm_seeds.erase(key);
}

}  // namespace ostrel::git_core::status
