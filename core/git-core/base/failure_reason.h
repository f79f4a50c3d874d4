// git's own words, turned into the reason the recovery dialogs choose by. git says why a merge,
// push or commit failed only in its text (standard error, or libgit2's message); this is the one
// place that reads that text, so nothing past the service has to.
#pragma once

#include <string_view>

#include "ostrel/common/error.h"

namespace ostrel::git_core {

// The reason git's (or libgit2's, or the service's own) failure text gives; kNone when it names
// none. Case does not matter; what the caller named (quoted names, the failure's folder, git's file
// lists) does not count.
ErrorReason git_failure_reason(std::string_view text);

// The error with the reason its text gives, unless it already has one.
Error with_git_reason(Error error);

}  // namespace ostrel::git_core
