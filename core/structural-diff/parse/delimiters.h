#pragma once
// Finding a list's delimiters among its children's tokens.
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace structural_diff {

// The first (i, j) such that token i equals the open text of a pair (pairs tried in order)
// and j is the first later position whose token equals that pair's close text. Positions
// without a token are skipped. The last position never opens.
std::optional<std::pair<std::size_t, std::size_t>> find_delimiters(
    const std::vector<std::optional<std::string_view>>& tokens,
    const std::vector<std::pair<std::string_view, std::string_view>>& pairs);

}  // namespace structural_diff
