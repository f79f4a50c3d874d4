#include "diff/sliders.h"

#include <utility>

namespace structural_diff {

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

bool is_novel_deep(const Syntax* node, const ChangeMap& map) {
  const auto c = map.get(node);
  if (!c || c->kind != NodeChange::Novel) return false;
  if (node->is_list)
    for (const Syntax* child : node->children)
      if (!is_novel_deep(child, map)) return false;
  return true;
}

namespace {

std::pair<uint32_t, uint32_t> distance(const Syntax* a, const Syntax* b) {
  const auto la = last_line_span(a);
  const auto fb = first_line_span(b);
  if (!la || !fb) return {0, 0};
  const uint32_t lines = fb->line - la->line;
  const uint32_t cols = lines == 0 ? fb->start_col - la->end_col : 0;
  return {lines, cols};
}

NodeChange required(const Syntax* node, const ChangeMap& map, const char* message) {
  const auto c = map.get(node);
  if (!c) throw FatalError(message);
  return *c;
}

using Region = std::pair<std::size_t, std::size_t>;

std::vector<Region> regions_after_unchanged(const std::vector<Syntax*>& nodes, const ChangeMap& map) {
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
    switch (required(nodes[i], map, "Node changes should be set").kind) {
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

std::vector<Region> regions_before_unchanged(const std::vector<Syntax*>& nodes, const ChangeMap& map) {
  std::vector<Region> out;
  std::optional<std::vector<std::size_t>> open;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    switch (required(nodes[i], map, "Node changes should be set").kind) {
      case NodeChange::Novel:
        if (!open) open.emplace();
        open->push_back(i);
        break;
      case NodeChange::Unchanged:
        if (open && !open->empty()) out.emplace_back(open->front(), open->back());
        open.reset();
        break;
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

// The opposite node when `node` is Unchanged to a node of equal content.
const Syntax* matched_opposite(const Syntax* node, const ChangeMap& map) {
  const NodeChange c = required(node, map, "Node changes should be set");
  if (c.kind != NodeChange::Unchanged || c.opposite->info.content_id != node->info.content_id) return nullptr;
  return c.opposite;
}

void fix_all_sliders_one_step(const std::vector<Syntax*>& nodes, ChangeMap& map) {
  for (const Syntax* n : nodes)
    if (n->is_list) fix_all_sliders_one_step(n->children, map);

  for (const auto& [f, l] : regions_after_unchanged(nodes, map)) {
    if (f == 0 || f == l) continue;
    if (nodes[f - 1]->info.content_id != nodes[l]->info.content_id) continue;
    if (distance(nodes[f - 1], nodes[f]) > distance(nodes[l - 1], nodes[l])) continue;
    const Syntax* o = matched_opposite(nodes[f - 1], map);
    if (!o) continue;
    if (!all_novel_deep(nodes, f, l, map)) continue;
    insert_deep_novel(nodes[f - 1], map);
    insert_deep_unchanged(nodes[l], o, map);
    insert_deep_unchanged(o, nodes[l], map);
  }

  for (const auto& [f, l] : regions_before_unchanged(nodes, map)) {
    if (l + 1 == nodes.size() || f == l) continue;
    if (nodes[l + 1]->info.content_id != nodes[f]->info.content_id) continue;
    if (!(distance(nodes[l], nodes[l + 1]) < distance(nodes[f], nodes[f + 1]))) continue;
    const Syntax* o = matched_opposite(nodes[l + 1], map);
    if (!o) continue;
    if (!all_novel_deep(nodes, f, l, map)) continue;
    insert_deep_unchanged(nodes[f], o, map);
    insert_deep_unchanged(o, nodes[f], map);
    insert_deep_novel(nodes[l + 1], map);
  }
}

constexpr const char* kChangesBeforeSliders = "Changes should be set before slider correction";

bool is_unchanged(const Syntax* n, const ChangeMap& map) {
  const auto c = map.get(n);
  return c && c->kind == NodeChange::Unchanged;
}

void unchanged_descendants(const std::vector<Syntax*>& nodes, std::vector<const Syntax*>& found, const ChangeMap& map) {
  if (found.size() > 1) return;
  for (const Syntax* n : nodes) {
    const auto c = map.get(n);
    if (!c) throw FatalError(kChangesBeforeSliders);
    if (c->kind == NodeChange::Unchanged) found.push_back(n);
    else if (n->is_list) unchanged_descendants(n->children, found, map);
  }
}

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

void fix_nested_slider_prefer_inner(const Syntax* node, ChangeMap& map) {
  if (node->is_atom()) return;
  const auto change = map.get(node);
  if (!change) throw FatalError(kChangesBeforeSliders);
  if (change->kind == NodeChange::Novel) {
    std::vector<const Syntax*> found;
    unchanged_descendants(node->children, found, map);
    if (found.size() == 1 && list_with_same_delimiters(node, found[0])) {
      const Syntax* r = found[0];
      map.insert(node, required(r, map, "Node changes should be set"));
      map.insert(r, NodeChange::novel());
    }
  }
  for (const Syntax* c : node->children) fix_nested_slider_prefer_inner(c, map);
}

void fix_nested_slider_prefer_outer(const Syntax* node, ChangeMap& map) {
  if (node->is_atom()) return;
  const auto change = map.get(node);
  if (!change) throw FatalError(kChangesBeforeSliders);
  if (change->kind == NodeChange::Unchanged) {
    std::vector<const Syntax*> found;
    unchanged_descendants_for_outer_slider(node->children, found, map);
    if (found.size() == 1 && list_with_same_delimiters(node, found[0])) {
      const Syntax* r = found[0];
      const auto rc = map.get(r);
      if (rc && rc->kind == NodeChange::Novel) {
        map.insert(node, NodeChange::novel());
        map.insert(r, *change);
      }
    }
  }
  for (const Syntax* c : node->children) fix_nested_slider_prefer_outer(c, map);
}

}  // namespace

void fix_all_sliders(NestedSliderPreference preference, const std::vector<Syntax*>& nodes, ChangeMap& map) {
  fix_all_sliders_one_step(nodes, map);
  fix_all_sliders_one_step(nodes, map);
  for (const Syntax* n : nodes) {
    if (preference == NestedSliderPreference::Outer) fix_nested_slider_prefer_outer(n, map);
    else fix_nested_slider_prefer_inner(n, map);
  }
}

}  // namespace structural_diff
