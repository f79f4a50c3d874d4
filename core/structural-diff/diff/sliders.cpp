/*
 * Moves novel marks between equal neighbouring nodes so that a change is shown in its more natural
 * place, without altering the trees. Sibling runs are handled first, in two passes that compare
 * the gaps at each end of a run; nested lists with equal delimiters follow, according to the
 * caller's preference. All steps read and rewrite the same ChangeMap, so later steps see earlier
 * moves. Nodes must already have changes recorded, and most lookups report a missing one as an
 * invariant failure.
 */
#include "diff/sliders.h"

#include <utility>

namespace structural_diff {

// Searches in reading order: opening delimiter, children, closing delimiter. Lists without
// delimiters thus take the position of their first child that has one, and the result is empty if
// nothing has a position.
std::optional<LineSpan> first_line_span(const Syntax* node) {
  if (node->is_atom()) return node->position.empty() ? std::nullopt : std::optional(node->position.front());
  if (!node->open_position.empty()) return node->open_position.front();
  for (const Syntax* c : node->children)
    if (auto s = first_line_span(c)) return s;
  if (!node->close_position.empty()) return node->close_position.front();
  return std::nullopt;
}

std::optional<LineSpan> last_line_span(const Syntax* node) {
  if (node->is_atom()) return node->position.empty() ? std::nullopt : std::optional(node->position.back());
  if (!node->close_position.empty()) return node->close_position.back();
  for (auto it = node->children.rbegin(); it != node->children.rend(); ++it)
    if (auto s = last_line_span(*it)) return s;
  if (!node->open_position.empty()) return node->open_position.back();
  return std::nullopt;
}

// A Novel list can still hold unchanged children, so its own mark is not enough. A node without a
// record counts as not novel.
bool is_novel_deep(const Syntax* node, const ChangeMap& map) {
  const auto c = map.get(node);
  if (!c || c->kind != NodeChange::Novel) return false;
  if (node->is_list)
    for (const Syntax* child : node->children)
      if (!is_novel_deep(child, map)) return false;
  return true;
}

namespace {

// Gap from the end of a to the start of b, as lines and then columns. Pairs compare lines first,
// so two columns apart on one line, {0,2}, is nearer than two lines down, {2,0}. A missing
// position gives {0,0}.
std::pair<uint32_t, uint32_t> distance(const Syntax* a, const Syntax* b) {
  const auto la = last_line_span(a);
  const auto fb = first_line_span(b);
  if (!la || !fb) return {0, 0};
  const uint32_t lines = fb->line - la->line;
  const uint32_t cols = lines == 0 ? fb->start_col - la->end_col : 0;
  return {lines, cols};
}

constexpr const char* kChangesSet = "Node changes should be set";

Result<NodeChange> required(const Syntax* node, const ChangeMap& map, const char* message) {
  const auto c = map.get(node);
  if (!c) return invariant_failed(message);
  return *c;
}

using Region = std::pair<std::size_t, std::size_t>;

// Collects inclusive index ranges of Novel nodes that directly follow an Unchanged one. Kinds U N
// N U N give (1,2) and (4,4); novel nodes at the very start are left out, so f is at least 1.
Result<std::vector<Region>> regions_after_unchanged(const std::vector<Syntax*>& nodes, const ChangeMap& map) {
  std::vector<Region> out;
  // The novel run after the latest unchanged node, while one is open.
  bool open = false;
  std::vector<std::size_t> run;
  auto close = [&] {
    if (open && !run.empty()) out.emplace_back(run.front(), run.back());
    open = false;
    run.clear();
  };
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const auto change = required(nodes[i], map, kChangesSet);
    if (!change) return change.error();
    switch (change->kind) {
      case NodeChange::Unchanged:
        close();
        open = true;
        break;
      case NodeChange::Novel:
        if (open) run.push_back(i);
        break;
      default: close(); break;
    }
  }
  close();
  return out;
}

// Mirror case: runs that end at an Unchanged node. N N U N gives (0,1) and (3,3); the trailing run
// has no node after it, and the caller must skip it before reading l + 1.
Result<std::vector<Region>> regions_before_unchanged(const std::vector<Syntax*>& nodes, const ChangeMap& map) {
  std::vector<Region> out;
  std::optional<std::vector<std::size_t>> open;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const auto change = required(nodes[i], map, kChangesSet);
    if (!change) return change.error();
    switch (change->kind) {
      case NodeChange::Novel:
        if (!open) open.emplace();
        open->push_back(i);
        break;
      case NodeChange::Unchanged:
        if (open && !open->empty()) out.emplace_back(open->front(), open->back());
        open.reset();
        break;
      // Any other kind breaks the run and discards it, since it does not touch an Unchanged node.
      default: open.reset(); break;
    }
  }
  if (open && !open->empty()) out.emplace_back(open->front(), open->back());
  return out;
}

bool all_novel_deep(const std::vector<Syntax*>& nodes, std::size_t f, std::size_t l, const ChangeMap& map) {
  for (std::size_t i = f; i <= l; ++i)
    if (!is_novel_deep(nodes[i], map)) return false;
  return true;
}

// The opposite node when `node` is Unchanged to a node of equal content, else null.
Result<const Syntax*> matched_opposite(const Syntax* node, const ChangeMap& map) {
  const auto c = required(node, map, kChangesSet);
  if (!c) return c.error();
  // A list can be Unchanged while its contents differ from its opposite's; moving such a match to
  // a mere copy would be wrong, so the content ids must agree.
  if (c->kind != NodeChange::Unchanged || c->opposite->info.content_id != node->info.content_id)
    return static_cast<const Syntax*>(nullptr);
  return c->opposite;
}

// Marks `novel` novel and pairs `node` with `opposite` in both directions.
Result<> move_unchanged(const Syntax* novel, const Syntax* node, const Syntax* opposite, ChangeMap& map) {
  // The opposite node must be rewritten too, or it would still name the node that has just become
  // novel as its partner.
  insert_deep_novel(novel, map);
  if (auto r = insert_deep_unchanged(node, opposite, map); !r) return r;
  return insert_deep_unchanged(opposite, node, map);
}

// Children are corrected before their parents' sibling runs. Errors stop the walk, and moves
// already made stay in the map.
Result<> fix_all_sliders_one_step(const std::vector<Syntax*>& nodes, ChangeMap& map) {
  for (const Syntax* n : nodes)
    if (n->is_list)
      if (auto r = fix_all_sliders_one_step(n->children, map); !r) return r;

  const auto after = regions_after_unchanged(nodes, map);
  if (!after) return after.error();
  for (const auto& [f, l] : *after) {
    // With a single-node run both gaps are the same one, so there is nothing to choose between.
    if (f == 0 || f == l) continue;
    if (nodes[f - 1]->info.content_id != nodes[l]->info.content_id) continue;
    // For siblings a b a with the first a unchanged, the run b a slides back to a b when the first
    // gap is no larger than the last. The match then moves to the final a.
    if (distance(nodes[f - 1], nodes[f]) > distance(nodes[l - 1], nodes[l])) continue;
    const auto o = matched_opposite(nodes[f - 1], map);
    if (!o) return o.error();
    if (!*o) continue;
    // Novel nodes may contain matched descendants, and overwriting the last node deeply would lose
    // them, so the whole run must be novel throughout.
    if (!all_novel_deep(nodes, f, l, map)) continue;
    if (auto r = move_unchanged(nodes[f - 1], nodes[l], *o, map); !r) return r;
  }

  // Computed only now because the loop above may have changed which nodes are novel.
  const auto before = regions_before_unchanged(nodes, map);
  if (!before) return before.error();
  for (const auto& [f, l] : *before) {
    if (l + 1 == nodes.size() || f == l) continue;
    if (nodes[l + 1]->info.content_id != nodes[f]->info.content_id) continue;
    // The strict comparison is the exact opposite of the test in the first loop. A run that has
    // just slid back is therefore not pushed forward again, and equal gaps leave it at the earlier
    // place.
    if (!(distance(nodes[l], nodes[l + 1]) < distance(nodes[f], nodes[f + 1]))) continue;
    const auto o = matched_opposite(nodes[l + 1], map);
    if (!o) return o.error();
    if (!*o) continue;
    if (!all_novel_deep(nodes, f, l, map)) continue;
    if (auto r = move_unchanged(nodes[l + 1], nodes[f], *o, map); !r) return r;
  }
  return ostrel::success();
}

constexpr const char* kChangesBeforeSliders = "Changes should be set before slider correction";

bool is_unchanged(const Syntax* n, const ChangeMap& map) {
  const auto c = map.get(n);
  return c && c->kind == NodeChange::Unchanged;
}

// Gathers the topmost Unchanged nodes and does not look inside them. The size check only cuts work
// short: callers ask whether there is exactly one, so the list need not be complete beyond that.
Result<> unchanged_descendants(const std::vector<Syntax*>& nodes, std::vector<const Syntax*>& found,
                               const ChangeMap& map) {
  if (found.size() > 1) return ostrel::success();
  for (const Syntax* n : nodes) {
    const auto c = map.get(n);
    if (!c) return invariant_failed(kChangesBeforeSliders);
    if (c->kind == NodeChange::Unchanged) found.push_back(n);
    else if (n->is_list)
      if (auto r = unchanged_descendants(n->children, found, map); !r) return r;
  }
  return ostrel::success();
}

// Looks for a list that wraps unchanged content: a list with a directly unchanged child is itself
// collected. An Unchanged node met at this level is collected and ends the scan of its siblings;
// the caller's Novel test then rejects it if it is the sole result.
void unchanged_descendants_for_outer_slider(const std::vector<Syntax*>& nodes, std::vector<const Syntax*>& found,
                                            const ChangeMap& map) {
  if (found.size() > 1) return;
  for (const Syntax* n : nodes) {
    if (is_unchanged(n, map)) {
      found.push_back(n);
      return;
    }
    if (n->is_list) {
      bool direct = false;
      for (const Syntax* c : n->children) direct = direct || is_unchanged(c, map);
      if (direct) found.push_back(n);
      else unchanged_descendants_for_outer_slider(n->children, found, map);
    }
  }
}

bool list_with_same_delimiters(const Syntax* a, const Syntax* b) {
  return b->is_list && a->open_content == b->open_content && a->close_content == b->close_content;
}

Result<> fix_nested_slider_prefer_inner(const Syntax* node, ChangeMap& map) {
  if (node->is_atom()) return ostrel::success();
  const auto change = map.get(node);
  if (!change) return invariant_failed(kChangesBeforeSliders);
  if (change->kind == NodeChange::Novel) {
    std::vector<const Syntax*> found;
    if (auto r = unchanged_descendants(node->children, found, map); !r) return r;
    // With exactly one match below, and equal delimiters, either bracket pair could be the added
    // one. The outer list takes over the inner one's record and the inner becomes novel.
    if (found.size() == 1 && list_with_same_delimiters(node, found[0])) {
      const Syntax* r = found[0];
      const auto inner = required(r, map, kChangesSet);
      if (!inner) return inner.error();
      map.insert(node, *inner);
      map.insert(r, NodeChange::novel());
    }
  }
  // Recursing after the swap lets the newly novel inner list pass its match further inward in
  // turn.
  for (const Syntax* c : node->children)
    if (auto r = fix_nested_slider_prefer_inner(c, map); !r) return r;
  return ostrel::success();
}

Result<> fix_nested_slider_prefer_outer(const Syntax* node, ChangeMap& map) {
  if (node->is_atom()) return ostrel::success();
  const auto change = map.get(node);
  if (!change) return invariant_failed(kChangesBeforeSliders);
  if (change->kind == NodeChange::Unchanged) {
    std::vector<const Syntax*> found;
    unchanged_descendants_for_outer_slider(node->children, found, map);
    if (found.size() == 1 && list_with_same_delimiters(node, found[0])) {
      const Syntax* r = found[0];
      const auto rc = map.get(r);
      // Only a Novel inner list can take over the match; the node's earlier record was copied into
      // change, so it survives the first insert.
      if (rc && rc->kind == NodeChange::Novel) {
        map.insert(node, NodeChange::novel());
        map.insert(r, *change);
      }
    }
  }
  for (const Syntax* c : node->children)
    if (auto r = fix_nested_slider_prefer_outer(c, map); !r) return r;
  return ostrel::success();
}

}  // namespace

// The second pass picks up slides that the first makes possible. With equal gaps and a b a b, the
// first two unchanged, pass one makes b a novel and pass two moves that run to the leading a b.
// Nested lists come last, working on the settled runs.
Result<> fix_all_sliders(NestedSliderPreference preference, const std::vector<Syntax*>& nodes, ChangeMap& map) {
  if (auto r = fix_all_sliders_one_step(nodes, map); !r) return r;
  if (auto r = fix_all_sliders_one_step(nodes, map); !r) return r;
  for (const Syntax* n : nodes) {
    auto r = preference == NestedSliderPreference::Outer ? fix_nested_slider_prefer_outer(n, map)
                                                         : fix_nested_slider_prefer_inner(n, map);
    if (!r) return r;
  }
  return ostrel::success();
}

}  // namespace structural_diff
