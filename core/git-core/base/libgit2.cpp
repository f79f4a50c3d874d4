/*
 * Opens repositories so that a libgit2 failure leaves as the service's own error with the path in
 * it, and names object types, falling back to a fixed word.
 */
#include "base/libgit2.h"

namespace ostrel::git_core {

Result<RepoPtr> open_repository_or_fail(const std::filesystem::path& path) {
  Libgit2Error err;
  auto repo = open_repository(path, &err);
  if (!repo) return git_failure("GIT.REPO.OPEN_FAILED", path.string(), err);
  return repo;
}

const char* object_type_name(git_object_t type) {
  switch (type) {
    case GIT_OBJECT_COMMIT: return "commit";
    case GIT_OBJECT_TREE: return "tree";
    case GIT_OBJECT_BLOB: return "blob";
    case GIT_OBJECT_TAG: return "tag";
    default: return "unknown";
  }
}

}  // namespace ostrel::git_core
