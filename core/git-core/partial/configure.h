// Making an existing repository a partial clone of one of its remotes: the promisor and filter
// settings, and optionally a filtered fetch at once.
#pragma once

#include <filesystem>
#include <string>

#include "context/context.h"
#include "ostrel/common/error.h"

namespace ostrel::git_core::partial {

inline constexpr char kFilterRequiredText[] = "filter is required";

// Sets remote.<remote>.promisor, remote.<remote>.partialCloneFilter and core.partialCloneFilter,
// then (when `fetch_now`) fetches from `remote` with the filter. The first failing git command
// ends it with its error; keys written before stay written. A remote that reads as an option is
// refused (INVALID_ARGUMENT) before any git runs.
Result<> configure_partial_clone(const ServiceContext& ctx, const std::filesystem::path& workdir,
                                 const std::string& remote, const std::string& filter, bool fetch_now);

}  // namespace ostrel::git_core::partial
