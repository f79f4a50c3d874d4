// The status fingerprint of a reset restore point, taken so that a second one can follow cheaply:
// an undo or redo of a reset changes only the index and HEAD, so only the paths those hold
// differently can list differently afterwards, and the rest of the first listing stands.
#pragma once

#include <git2.h>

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
};

// The fingerprint restore_point_status_fingerprint answers, with its listing. Errors as there.
Result<StatusWalk> walk_status_fingerprint(ServiceContext& ctx, git_repository* repo);

// The fingerprint of `repo` now, when since `before` nothing but the index (whose file held
// `index_before`) and HEAD's commit (`head_before`) changed. Without a walk when every path they
// hold differently is provably clean now (its file data is the index entry's, the entry is
// HEAD's) or absent everywhere; a whole walk otherwise, and whenever the paths cannot be told or
// change the rules for others (an ignore or attribute file, a submodule, too many paths).
Result<std::string> status_fingerprint_after_index_change(ServiceContext& ctx, git_repository* repo,
                                                          const StatusWalk& before, const std::string& index_before,
                                                          const git_oid& head_before);

}  // namespace ostrel::git_core::restore
