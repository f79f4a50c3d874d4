// The one walk over a repository's branches that every branch listing builds on.
#pragma once

#include <git2.h>

#include "base/libgit2.h"

namespace ostrel::git_core::refs {

// Hands every branch of `kind` to `fn(git_reference*)`, which returns 0 to go on or a negative
// libgit2 result to stop with it. The reference lives only during the call. A libgit2 result.
template <class Fn>
int walk_branches(git_repository* repo, git_branch_t kind, Fn&& fn) {
  git_branch_iterator* raw = nullptr;
  if (int rc = git_branch_iterator_new(&raw, repo, kind); rc < 0) return rc;
  BranchIterPtr it(raw);
  while (true) {
    git_reference* ref_raw = nullptr;
    git_branch_t type;
    int rc = git_branch_next(&ref_raw, &type, raw);
    if (rc == GIT_ITEROVER) break;
    if (rc < 0) return rc;
    ReferencePtr ref(ref_raw);
    if (int frc = fn(ref_raw); frc < 0) return frc;
  }
  git_error_clear();
  return 0;
}

}  // namespace ostrel::git_core::refs
