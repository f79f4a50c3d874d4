#pragma once
// The whole structural diff of one file: language guess, parsing, structural diff, hunks.
#include <optional>
#include <string_view>
#include <vector>

#include "diff/limits.h"
#include "diff/structural.h"

namespace structural_diff {

// No result when the structural diff cannot be made (identical texts, unknown language,
// input too large, search too large, no free slot or past the deadline): the caller then
// falls back to the text diff. Internal invariant failures throw FatalError.
std::optional<std::vector<SemanticHunk>> compute_diff(std::string_view path, std::string_view old_text,
                                                      std::string_view new_text);

// The same with an explicit deadline; the slot limit still applies.
std::optional<std::vector<SemanticHunk>> compute_diff(std::string_view path, std::string_view old_text,
                                                      std::string_view new_text, const Deadline& deadline);

// "\r\n" becomes "\n"; a lone "\r" stays.
std::string normalize_line_endings(std::string_view text);

}  // namespace structural_diff
