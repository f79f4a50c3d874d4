// Cutting one hunk, or one change inside a hunk, out of a single file's unified diff, as a patch
// that `git apply` takes. Pure text work: no git, no file system.
#pragma once

#include "ostrel/common/error.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::git_core::staging {

struct HunkHeader {
  std::string section;  // text after the closing " @@", as written (usually " function heading")
  std::uint64_t old_start = 0;
  std::uint64_t new_start = 0;
  // Line counts; a missing count is 1, as git reads it. None when a count is there but is not a
  // number (the starts alone are still read).
  std::optional<std::uint64_t> old_count = 1;
  std::optional<std::uint64_t> new_count = 1;
};

// The start lines of the hunk the user saw. Only a guard given by the caller (either number
// non-zero) selects by header; a guard that matches no header of the current diff is refused
// with FAILED_PRECONDITION instead of acting on whatever hunk now has the same index.
struct HunkGuard {
  std::uint64_t old_start = 0;
  std::uint64_t new_start = 0;
  bool given() const { return old_start != 0 || new_start != 0; }
};

// Forward: the patch is applied as it stands (staging). Reverse: it is applied with --reverse
// to the side that already holds the additions (unstaging, discarding).
enum class ChangeDirection { forward, reverse };

// Lines of a diff text, each keeping its "\n" (the last may lack one).
std::vector<std::string_view> split_diff_lines(std::string_view text);

// INTERNAL "Invalid hunk header" when the line is not "@@ -<n>[,<c>] +<n>[,<c>] @@[section]".
Result<> parse_hunk_header(std::string_view line, HunkHeader* out);

// Position (in `lines`) of the selected hunk's header line.
Result<> resolve_hunk_start(const std::vector<std::string_view>& lines, const std::vector<std::size_t>& headers,
                            std::uint32_t hunk_index, const HunkGuard& guard, std::size_t* out);

// File header lines plus the whole selected hunk.
Result<> extract_selected_hunk_patch_at(std::string_view diff, std::uint32_t hunk_index, const HunkGuard& guard,
                                        std::string* patch);

// File header lines plus the selected hunk reduced to one change; the other changes of the hunk
// become context or are left out, as `direction` needs.
Result<> extract_selected_change_patch_at(std::string_view diff, std::uint32_t hunk_index, std::uint32_t change_index,
                                          ChangeDirection direction, const HunkGuard& guard, std::string* patch);

}  // namespace ostrel::git_core::staging
