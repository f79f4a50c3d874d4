// Readers of the listings the status engine asks git for, where libgit2 cannot read the index or
// git's own walk is faster: `git status --porcelain=v2 -z`,
// `git ls-files --others -z` and `git diff --numstat -z`. Their
// paths are a repository's names, outside input.
#pragma once

#include <string_view>
#include <vector>

#include "status/line_stats.h"
#include "status/types.h"

namespace ostrel::git_core::status {

// The changed entries of `git status --porcelain=v2 -z --no-renames`; the ids git reports for an
// ordinary entry (none for an unmerged one) go to the meta cache. Records it cannot read are skipped.
std::vector<CandidateEntry> parse_status_porcelain_z(std::string_view out, MetaCache& meta);

// Appends an untracked entry for each name of `git ls-files --others -z`.
void parse_untracked_z(std::string_view out, std::vector<CandidateEntry>& entries);

// Adds each record of `git diff --numstat -z --no-renames` to the map ("-", a binary file, counts 0).
void parse_numstat_z(std::string_view out, StatsMap& stats);

}  // namespace ostrel::git_core::status
