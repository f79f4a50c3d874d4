#pragma once
// The whole structural diff of one file: language guess, parsing, structural diff, hunks.
#include <optional>
#include <string_view>
#include <vector>

#include "diff/limits.h"
#include "diff/structural.h"

namespace structural_diff {

// No hunks when the structural diff cannot be made (identical texts, unknown language,
// input too large, search too large, no free slot or past the deadline): the caller then
// falls back to the text diff. An internal invariant failure is the error, with its text.
using DiffOutcome = Result<std::optional<std::vector<SemanticHunk>>>;

DiffOutcome compute_diff(std::string_view path, std::string_view old_text, std::string_view new_text);

// The same with an explicit deadline; the slot limit still applies.
DiffOutcome compute_diff(std::string_view path, std::string_view old_text, std::string_view new_text,
                         const Deadline& deadline);

// "\r\n" becomes "\n"; a lone "\r" stays.
std::string normalize_line_endings(std::string_view text);

}  // namespace structural_diff
