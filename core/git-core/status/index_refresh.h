// Saving refreshed stat data into a repository's index. The status listing runs git without
// optional locks and never writes the index, so after every file's time stamp moved (a checkout,
// a build, `touch`) each listing would read and hash every file again; one refresh that is kept
// makes the next listings cheap again.
#pragma once

#include <filesystem>

#include "context/context.h"

namespace ostrel::git_core::status {

// Refreshes the stat data of the index of the working tree at `repo` and saves it the way git's
// own optional locks do: only when nothing else holds "index.lock", which is then left alone.
// True when git wrote or found nothing to write; false when it gave up (the lock was taken) or
// could not run. Never fails the caller.
bool refresh_index_stat_data(const ServiceContext& ctx, const std::filesystem::path& repo);

}  // namespace ostrel::git_core::status
