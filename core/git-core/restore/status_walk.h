// The status fingerprint of a reset restore point, taken so that a second one can follow cheaply:
// an undo or redo of a reset changes only the index and HEAD, so only the paths those hold
// differently can list differently afterwards, and the rest of the first listing stands.
#pragma once

#include <git2.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "context/context.h"
#include "ostrel/common/error.h"
#include "ostrel/proto/messages.h"
#include "status/partial.h"

namespace ostrel::git_core::restore {

struct StatusWalk {
  std::string fingerprint;
  std::string branch;  // the one it was taken on
  // The raw listing behind it with the ids git reported; none when git did not make it.
  std::optional<status::KeptListing> kept;
  // When its look at the work tree began (the service clock's calendar time in nanoseconds): a
  // change since has a file time at or after it.
  int64_t start_ns = 0;
};

// The fingerprint restore_point_status_fingerprint answers, with its listing. Errors as there.
Result<StatusWalk> walk_status_fingerprint(ServiceContext& ctx, git_repository* repo);

// The walk of `repo` now, when since `before` nothing but the index (whose file held
// `index_before`) and HEAD's commit (`head_before`) changed. Without a walk when every path they
// hold differently is provably clean now (its file data is the index entry's, the entry is
// HEAD's) or absent everywhere; git lists just those paths when some of them may show; a whole
// walk whenever the paths cannot be told or change the rules for others (an ignore or attribute
// file, a submodule, too many paths). Its `start_ns` is the earlier walk's unless it walked anew.
Result<StatusWalk> status_walk_after_index_change(ServiceContext& ctx, git_repository* repo, const StatusWalk& before,
                                                  const std::string& index_before, const git_oid& head_before);

// Its fingerprint.
Result<std::string> status_fingerprint_after_index_change(ServiceContext& ctx, git_repository* repo,
                                                          const StatusWalk& before, const std::string& index_before,
                                                          const git_oid& head_before);

}  // namespace ostrel::git_core::restore
