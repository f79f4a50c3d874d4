#include "base/libgit2.h"

namespace ostrel::git_core {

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
