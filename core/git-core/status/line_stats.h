// Line statistics of changed paths: counted directly for added and deleted files, by batched
// libgit2 diffs for the rest, and remembered across calls under a signature of the contents.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "status/types.h"
#include "context/context.h"

namespace ostrel::git_core::status {}

namespace ostrel::git_core::status {

struct LineStats {
  uint32_t additions = 0, deletions = 0;
};
using StatsMap = std::unordered_map<std::string, LineStats>;

// Paths per batched diff.
inline constexpr std::size_t kDiffBatch = 256;

// Fills the staged and unstaged statistics of every entry's changed sides.
void collect_line_stats(ServiceContext& ctx, StatusContext& scan, MetaCache& meta,
                        const std::vector<EffectiveEntry>& entries, StatsMap& staged, StatsMap& unstaged);

// Adds the '+' and '-' lines of every file of a diff to the map (replacing those paths' pairs).
void process_diff_stats(git_diff* diff, StatsMap& stats);

}  // namespace ostrel::git_core::status
