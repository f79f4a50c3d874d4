// Invalidation of the per-repository status caches, for every operation that changes the index
// or the working tree (staging, unstaging, discarding, restoring, deleting, committing).
#pragma once

#include <string_view>

#include "context/context.h"

namespace ostrel::git_core::status {

// Drops the cached status snapshot and summary of one repository so the next status request
// computes afresh. The line-ending and diff-statistics caches stay: their entries are keyed by
// content signatures and remain correct. Never fails.
void invalidate_status(ServiceContext& ctx, std::string_view repo_id);

}  // namespace ostrel::git_core::status
