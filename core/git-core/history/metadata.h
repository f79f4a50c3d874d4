// The history fingerprint (a digest of all references and HEAD) and the history metadata
// cached under it: commits per UTC day and the earliest root commit time.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "history/caches.h"
#include "base/libgit2.h"

namespace ostrel::git_core::history {

// What `git for-each-ref --format=%(refname)%00%(objectname)` prints, as lossy UTF-8, read from
// the reference files without reading any object; none where only git can say (a linked
// worktree, a reftable, a reference that does not read).
std::optional<std::string> read_fingerprint_refs(ServiceContext& ctx, const std::filesystem::path& repo);

// 64 lower-case hex digits; fails only when "for-each-ref" fails (with its error text).
Result<std::string> build_history_fingerprint(ServiceContext& ctx, const std::filesystem::path& repo);

// The same, kept per repository while the file system vouches that no reference file and not
// HEAD changed since it was computed (see RefsSource); otherwise computed afresh and kept.
Result<std::string> history_fingerprint(ServiceContext& ctx, std::string_view repo_id,
                                        const std::filesystem::path& repo);

// The day start (multiple of 86400, truncated toward zero) of a commit time.
int64_t day_start(int64_t seconds);

// Cached while the fingerprint (history_fingerprint) is unchanged; otherwise recomputed and stored.
Result<CachedHistoryMetadata> load_history_metadata(ServiceContext& ctx, std::string_view repo_id,
                                                    const std::filesystem::path& repo);

}  // namespace ostrel::git_core::history
