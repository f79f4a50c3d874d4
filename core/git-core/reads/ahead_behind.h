// How many commits lie only on one side and only on the other of two revisions (git's
// `rev-list --left-right --count`), for where a branch stands against its upstream.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "reads/runner.h"

namespace ostrel::git_core::reads {

struct AheadBehind {
  std::int64_t ahead = 0;   // only on the left
  std::int64_t behind = 0;  // only on the right
};

// The two counts of git's output (two decimal numbers apart by blanks); none for anything else.
std::optional<AheadBehind> parse_left_right_counts(std::string_view output);

// The counts of `left`...`right`; none when git failed or printed something else.
std::optional<AheadBehind> count_ahead_behind(const ReadRunner& run, const std::filesystem::path& repo,
                                              const std::string& left, const std::string& right);

}  // namespace ostrel::git_core::reads
