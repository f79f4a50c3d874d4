// The status walk a reset's restore point ended on, kept for the undo or redo that follows: that
// one must first prove the index and work tree unchanged, and on a large tree a new walk costs
// about what git's whole reset does. A stat record of the tree and the repository's files, taken
// on the background executor after the answer, proves the kept walk current; anything it cannot
// vouch for means a new walk.
#pragma once

#include <git2.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "context/context.h"
#include "restore/status_walk.h"
#include "status/warm.h"

namespace ostrel::git_core::restore {

// What a walk about to be taken sees of HEAD, the configuration and the index file, taken after
// the operation wrote them and before the walk began.
struct WalkBasis {
  status::RepoState state;
  status::StatKey index;
};

struct KeptWalk {
  StatusWalk walk;
  std::shared_ptr<const status::TreeWitness> witness;
};

struct RestoreCaches {
  std::mutex mu;
  std::unordered_map<std::string, std::shared_ptr<const KeptWalk>> walks;
  // Held while a repository's record is taken, so a look that comes meanwhile waits for it.
  std::unordered_map<std::string, std::shared_ptr<std::mutex>> recording;
};

WalkBasis take_walk_basis(git_repository* repo);

// Queues the record of `walk`, taken on the state of `basis`; it replaces the repository's kept
// walk. Nothing is kept when the record cannot prove it: something changed since the walk's look
// at the tree began (or too recently to tell), HEAD, the configuration or the index file moved
// since `basis`, or the walk kept no listing.
void keep_walk(ServiceContext& ctx, std::string_view repo_id, git_repository* repo, const WalkBasis& basis,
               StatusWalk walk);

// The kept walk when its record still holds for `repo`, its look at the tree dated now.
std::optional<StatusWalk> current_kept_walk(ServiceContext& ctx, std::string_view repo_id, git_repository* repo);

}  // namespace ostrel::git_core::restore
