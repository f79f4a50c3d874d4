// The reflog of a reference, newest first, as the history shows it. Returns a libgit2 result code
// (0 on success); on failure the libgit2 error is left set for the caller to map.
#pragma once

#include <git2.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ostrel/proto/messages.h"

namespace ostrel::git_core::history {

// Newest first; limit 0 means all. The reference is the trimmed name, "HEAD" when empty; a name
// git would not accept is refused with GIT_EINVALIDSPEC before any file is read.
int collect_reflog(git_repository* repo, const std::string& ref_name, uint32_t limit,
                   std::vector<gitclient::v1::ReflogEntry>& out);

}  // namespace ostrel::git_core::history
