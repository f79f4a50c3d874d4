// How far the checked-out branch is ahead of and behind its upstream, with a 250 ms cache that
// the branch listing fills too.
#pragma once

#include "ostrel/common/error.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "ostrel/proto/messages.h"
#include "context/context.h"

namespace ostrel::git_core::refs {

// A copy of the entry when it is at most 250 ms old.
std::optional<gitclient::v1::AheadBehindResponse> get_cached_ahead_behind(ServiceContext& ctx,
                                                                          std::string_view repo_id);
void cache_ahead_behind(ServiceContext& ctx, std::string_view repo_id, const gitclient::v1::AheadBehindResponse& value);

// Never fails: no repository, no HEAD branch or no upstream give the empty result; a failed
// git query gives the upstream with zero counts.
gitclient::v1::AheadBehindResponse collect_ahead_behind_blocking(const ServiceContext& ctx,
                                                                 const std::filesystem::path& repo);

// The cached or freshly computed counts; NOT_FOUND "repo" for an unknown id without a fresh entry.
Result<> collect_ahead_behind(ServiceContext& ctx, std::string_view repo_id, gitclient::v1::AheadBehindResponse* out);

}  // namespace ostrel::git_core::refs
