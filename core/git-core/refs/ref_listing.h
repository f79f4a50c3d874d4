// The references of one namespace ("refs/heads/", "refs/remotes/", "refs/tags/"): the loose files
// of that folder over the shared packed table, so a listing reads only its own folder.
#pragma once

#include <git2.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "refs/packed_refs.h"
#include "service/context.h"

namespace ostrel::git_core::refs {

struct RefRecord {
  std::string name;
  std::optional<git_oid> target;  // a direct reference's object
  std::optional<git_oid> peeled;  // what a packed annotated tag peels to, when the file says
  std::string symbolic;           // a symbolic reference's target name
  // A packed entry whose file promises its "^" line whenever it peels: without `peeled`, the
  // target is no tag object.
  bool peel_known = false;
};

// The service's packed-refs tables (made on first use).
PackedRefsCache& packed_refs_cache(ServiceContext& ctx);

// Every reference whose name begins with `prefix` (which ends in "/"), sorted by name; a loose
// file wins over a packed line of the same name. Files that hold no reference (lock files,
// broken contents, names git refuses) are left out, as git leaves them out. A libgit2 result.
int list_refs(PackedRefsCache& cache, git_repository* repo, std::string_view prefix, std::vector<RefRecord>& out);

// The loose files alone of that namespace, as list_refs reads them, sorted by name.
int list_loose_refs(git_repository* repo, std::string_view prefix, std::vector<RefRecord>& out);

}  // namespace ostrel::git_core::refs
