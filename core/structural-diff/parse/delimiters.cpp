#include "parse/delimiters.h"

#include <algorithm>

namespace structural_diff {

std::optional<std::pair<std::size_t, std::size_t>> find_delimiters(
    const std::vector<std::optional<std::string_view>>& tokens,
    const std::vector<std::pair<std::string_view, std::string_view>>& pairs) {
  const std::size_t n = tokens.size();
  // Close positions per pair, collected on first use, so a node with many children is not
  // rescanned for every candidate opener.
  std::vector<std::optional<std::vector<std::size_t>>> closes(pairs.size());
  for (std::size_t i = 0; i + 1 < n; ++i) {
    if (!tokens[i]) continue;
    for (std::size_t k = 0; k < pairs.size(); ++k) {
      if (*tokens[i] != pairs[k].first) continue;
      if (!closes[k]) {
        closes[k].emplace();
        for (std::size_t j = 0; j < n; ++j) {
          if (tokens[j] && *tokens[j] == pairs[k].second) closes[k]->push_back(j);
        }
      }
      const auto it = std::upper_bound(closes[k]->begin(), closes[k]->end(), i);
      if (it != closes[k]->end()) return std::make_pair(i, *it);
    }
  }
  return std::nullopt;
}

}  // namespace structural_diff
