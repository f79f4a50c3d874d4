/*
 * Records a decision for a whole subtree in a ChangeMap by recursion from its root. Marking a
 * matched pair takes two calls with the arguments swapped, as each writes entries for its first
 * argument only.
 */
#include "diff/changes.h"

#include <algorithm>

namespace structural_diff {

Result<> insert_deep_unchanged(const Syntax* node, const Syntax* opposite, ChangeMap& map) {
  map.insert(node, NodeChange::unchanged(opposite));
  if (node->is_atom() && opposite->is_atom()) return ostrel::success();
  if (node->is_list && opposite->is_list) {
    // Children beyond the shorter list get no entry from this call.
    const std::size_t n = std::min(node->children.size(), opposite->children.size());
    for (std::size_t i = 0; i < n; ++i)
      if (auto r = insert_deep_unchanged(node->children[i], opposite->children[i], map); !r) return r;
    return ostrel::success();
  }
  return invariant_failed(
      "internal error: entered unreachable code: Unchanged nodes should be both lists, or both atoms");
}

void insert_deep_novel(const Syntax* node, ChangeMap& map) {
  map.insert(node, NodeChange::novel());
  if (node->is_list)
    for (const Syntax* c : node->children) insert_deep_novel(c, map);
}

}  // namespace structural_diff
