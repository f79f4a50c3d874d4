#include "base/libgit2.h"

#include <mutex>

namespace ostrel::git_core {

void ensure_libgit2() {
  static std::once_flag once;
  std::call_once(once, [] {
    git_libgit2_init();
    // Extensions git writes in repositories our users keep (linked worktrees with their own
    // configuration, partial clones); libgit2 refuses to open them unless told they are fine.
    const char* extensions[] = {"worktreeconfig", "partialclone", "preciousobjects"};
    git_libgit2_opts(GIT_OPT_SET_EXTENSIONS, extensions, sizeof extensions / sizeof extensions[0]);
  });
}

Result<RepoPtr> open_repository(const std::filesystem::path& path, Libgit2Error* error) {
  ensure_libgit2();
  git_repository* raw = nullptr;
  int rc = git_repository_open_ext(&raw, path.c_str(), GIT_REPOSITORY_OPEN_NO_SEARCH, nullptr);
  if (rc != 0) {
    Libgit2Error e = last_libgit2_error(rc);
    if (error) *error = e;
    return internal_error(libgit2_error_text(e));
  }
  return RepoPtr(raw);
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
