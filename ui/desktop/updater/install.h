// Installing a verified update on Linux: the installed copy is the folder holding "ostrel-app"
// and its "sidecars/". The update is unpacked beside it and the two folders trade places by
// rename, so the copy is always either the old one or the new one, never a mix.
#pragma once

#include <filesystem>
#include <string_view>

#include "ostrel/common/error.h"

namespace ostrel::desktop::updater {

inline constexpr char kAppProgramName[] = "ostrel-app";
inline constexpr char kSidecarsFolderName[] = "sidecars";

// Succeeds for an installed copy. Refuses a folder inside a build or source tree (a folder at
// or above it holds "CMakeCache.txt", or "CMakeLists.txt" beside "core/"): replacing it would
// overwrite what the build made.
Result<> check_installed_copy(const std::filesystem::path& copy);

// Unpacks `archive` beside `copy`, checks that it is an installed copy, swaps the two folders and
// removes the previous one. On any failure `copy` is left as it was.
Result<> install_archive(std::string_view archive, const std::filesystem::path& copy);

}  // namespace ostrel::desktop::updater
