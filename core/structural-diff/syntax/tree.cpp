/*
 * Builds atoms and lists in the arena, fills in their info and renders nodes as debug text. Lists
 * are built bottom up, since new_list counts descendants from finished children. init_all_info
 * then walks both sides in a fixed order: parents, depths, counts and unique ids first, then
 * content ids, then uniqueness, then sibling links. The two sides share one id counter and one
 * content table, so ids can be compared across them, while uniqueness is judged per side.
 */
#include "syntax/tree.h"

#include <cstdlib>
#include <string>
#include <unordered_map>

#include "syntax/text.h"

namespace structural_diff {

Syntax* new_atom(SyntaxArena& arena, std::vector<LineSpan> position, std::string_view content, AtomKind kind) {
  if (!content.empty() && content.back() == '\r') content.remove_suffix(1);
  if (kind.tag == AtomKind::Comment && !content.empty() && content.back() == '\n') {
    content.remove_suffix(1);
    // Relies on position ending with a span for the line after the newline, which goes together
    // with it.
    if (!position.empty()) position.pop_back();
  }
  Syntax* node = arena.alloc();
  node->is_list = false;
  node->position = std::move(position);
  node->content = std::string(content);
  node->kind = kind;
  return node;
}

Syntax* new_list(SyntaxArena& arena, std::string_view open_content, std::vector<LineSpan> open_position,
                 std::vector<Syntax*> children, std::string_view close_content, std::vector<LineSpan> close_position) {
  // Empty atoms go first, so they neither count as children nor prevent the unwrapping below.
  std::erase_if(children, [](const Syntax* c) { return c->is_atom() && c->content.empty(); });
  // A lone child without delimiters is returned itself, so the result may be an atom and no node
  // is allocated.
  if (open_content.empty() && close_content.empty() && children.size() == 1) return children[0];

  // An atom adds 1 and a list 1 plus its own count: an atom beside a list with 3 descendants makes
  // 5. The number is not updated if children change later.
  uint32_t descendants = 0;
  for (const Syntax* c : children) descendants += c->is_list ? c->descendant_count + 1 : 1;

  Syntax* node = arena.alloc();
  node->is_list = true;
  node->open_content = std::string(open_content);
  node->open_position = std::move(open_position);
  node->children = std::move(children);
  node->close_content = std::string(close_content);
  node->close_position = std::move(close_position);
  node->descendant_count = descendants;
  return node;
}

namespace {

void set_parents(const std::vector<Syntax*>& nodes, Syntax* parent) {
  for (Syntax* n : nodes) {
    n->info.parent = parent;
    if (n->is_list) set_parents(n->children, n);
  }
}

void set_ancestors(const std::vector<Syntax*>& nodes, uint32_t depth) {
  for (Syntax* n : nodes) {
    n->info.num_ancestors = depth;
    if (n->is_list) set_ancestors(n->children, depth + 1);
  }
}

void set_num_after(const std::vector<Syntax*>& nodes, std::size_t base) {
  const std::size_t n = nodes.size();
  for (std::size_t i = 0; i < n; ++i) {
    // Counts the later siblings of the node and of its ancestors, without their descendants. The
    // first of three roots gets 2, and its two children get 3 and 2.
    const std::size_t after = base + (n - 1 - i);
    nodes[i]->info.num_after = after;
    if (nodes[i]->is_list) set_num_after(nodes[i]->children, after);
  }
}

// False once the ids run out; the nodes past that stay unnumbered.
bool set_unique_ids(const std::vector<Syntax*>& nodes, uint32_t& next_id) {
  for (Syntax* n : nodes) {
    // kUnnumbered is reserved for nodes without an id, so numbering stops before handing it out.
    if (next_id == kUnnumbered) return false;
    n->info.unique_id = next_id++;
    if (n->is_list && !set_unique_ids(n->children, next_id)) return false;
  }
  return true;
}

void append_u32(std::string& key, uint32_t v) { key.append(reinterpret_cast<const char*>(&v), sizeof v); }

void append_text(std::string& key, std::string_view text) {
  // The length prefix keeps adjacent texts apart: without it the delimiters ab and c would give
  // the same key as a and bc.
  append_u32(key, static_cast<uint32_t>(text.size()));
  key.append(text);
}

// Multi-line comments compare without their indentation, so re-indented blocks still match.
std::string normalised_comment(std::string_view text) {
  // A line a followed by an indented b becomes a and b joined by a newline. A final newline leaves
  // no trace, since the loop ends once start reaches the end of the text.
  std::string out;
  std::size_t start = 0;
  bool first = true;
  while (start < text.size()) {
    std::size_t nl = text.find('\n', start);
    std::string_view line = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    if (nl != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!first) out.push_back('\n');
    out.append(trim_start(line));
    first = false;
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return out;
}

using ContentIds = std::unordered_map<std::string, uint32_t>;

void set_content_ids(const std::vector<Syntax*>& nodes, ContentIds& ids) {
  for (Syntax* n : nodes) {
    std::string key;
    if (n->is_list) {
      // Children need their ids first, because the list's key is made from them. Two lists then
      // share an id when their delimiters and child ids agree, with no deep text comparison.
      set_content_ids(n->children, ids);
      key.push_back('L');
      append_text(key, n->open_content);
      append_text(key, n->close_content);
      for (const Syntax* c : n->children) append_u32(key, c->info.content_id);
    } else {
      const bool comment = n->kind.tag == AtomKind::Comment;
      // Only comments are set apart: a string and a keyword with the same content get the same id.
      key.push_back(comment ? 'C' : 'A');
      if (comment && n->content.find('\n') != std::string::npos) key.append(normalised_comment(n->content));
      else key.append(n->content);
    }
    // A new key takes the table size plus one, so ids start at 1; a known key keeps its first id.
    // The cast cannot wrap, since unique ids have already bounded the node count.
    auto [it, inserted] = ids.try_emplace(std::move(key), static_cast<uint32_t>(ids.size() + 1));
    n->info.content_id = it->second;
  }
}

void count_content_ids(const std::vector<Syntax*>& nodes, std::unordered_map<uint32_t, uint32_t>& counts) {
  for (const Syntax* n : nodes) {
    ++counts[n->info.content_id];
    if (n->is_list) count_content_ids(n->children, counts);
  }
}

// False when a node's content id has no count.
bool set_unique_flags(const std::vector<Syntax*>& nodes, const std::unordered_map<uint32_t, uint32_t>& counts) {
  for (Syntax* n : nodes) {
    auto it = counts.find(n->info.content_id);
    if (it == counts.end()) return false;
    n->info.content_is_unique = it->second == 1;
    if (n->is_list && !set_unique_flags(n->children, counts)) return false;
  }
  return true;
}

// Counts cover nested nodes but just this side: content found once on the left and twice on the
// right is unique on the left only.
Result<> mark_uniqueness(const std::vector<Syntax*>& roots) {
  std::unordered_map<uint32_t, uint32_t> counts;
  count_content_ids(roots, counts);
  if (!set_unique_flags(roots, counts)) return invariant_failed("Count should be present");
  return ostrel::success();
}

void init_links_deep(const std::vector<Syntax*>& nodes, Syntax* parent) {
  Syntax* prev_sibling = nullptr;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    Syntax* n = nodes[i];
    n->info.prev_sibling = prev_sibling;
    n->info.next_sibling = i + 1 < nodes.size() ? nodes[i + 1] : nullptr;
    // A first child's prev is its parent: in (a b), a points to the list and b to a. The first
    // root gets null.
    n->info.prev = prev_sibling ? prev_sibling : parent;
    if (n->is_list) init_links_deep(n->children, n);
    prev_sibling = n;
  }
}

Result<> init_side(const std::vector<Syntax*>& roots, uint32_t& next_id) {
  set_parents(roots, nullptr);
  set_ancestors(roots, 0);
  set_num_after(roots, 0);
  if (!set_unique_ids(roots, next_id)) return invariant_failed("Should not have more than u32::MAX nodes");
  return ostrel::success();
}

}  // namespace

Result<> init_all_info(const std::vector<Syntax*>& lhs_roots, const std::vector<Syntax*>& rhs_roots) {
  uint32_t next_id = 1;
  // next_id carries over between the sides: after 5 left nodes the right side starts at 6.
  if (auto r = init_side(lhs_roots, next_id); !r) return r;
  if (auto r = init_side(rhs_roots, next_id); !r) return r;

  ContentIds ids;
  set_content_ids(lhs_roots, ids);
  set_content_ids(rhs_roots, ids);

  if (auto r = mark_uniqueness(lhs_roots); !r) return r;
  if (auto r = mark_uniqueness(rhs_roots); !r) return r;

  init_links_deep(lhs_roots, nullptr);
  init_links_deep(rhs_roots, nullptr);
  return ostrel::success();
}

// Treats the given nodes as top level and rewrites just the sibling and prev links; parents, ids
// and counts stay as they were.
void init_next_prev(const std::vector<Syntax*>& roots) { init_links_deep(roots, nullptr); }

namespace {
std::string first_line_text(const std::vector<LineSpan>& spans) {
  // Stored lines are zero-based and shown from 1 here, whereas dbg_pos prints them as stored.
  return spans.empty() ? "?" : std::to_string(spans.front().line + 1);
}
}  // namespace

std::string dbg_content(const Syntax& node) {
  if (node.is_list)
    return "line:" + first_line_text(node.open_position) + " " + node.open_content + " ... " + node.close_content;
  return "line:" + first_line_text(node.position) + " " + node.content;
}

std::string dbg_pos(const std::vector<LineSpan>& spans) {
  if (spans.empty()) return "-";
  const LineSpan& a = spans.front();
  if (spans.size() == 1)
    return std::to_string(a.line) + ":" + std::to_string(a.start_col) + "-" + std::to_string(a.end_col);
  const LineSpan& b = spans.back();
  return std::to_string(a.line) + ":" + std::to_string(a.start_col) + "-" + std::to_string(b.line) + ":" +
         std::to_string(b.end_col);
}

namespace {
const char* kind_name(AtomKind k) {
  switch (k.tag) {
    case AtomKind::Normal: return "Normal";
    case AtomKind::String: return k.flavour == StringFlavour::Text ? "String(Text)" : "String(StringLiteral)";
    case AtomKind::Type: return "Type";
    case AtomKind::Comment: return "Comment";
    case AtomKind::Keyword: return "Keyword";
    case AtomKind::TreeSitterError: return "TreeSitterError";
  }
  return "Normal";
}

std::string debug_quoted(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out.push_back('\\');
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out.push_back(c);
  }
  return out + "\"";
}
}  // namespace

std::string dbg_node(const Syntax& node) {
  // Only the variable's presence counts, so an empty value also turns on the extra fields.
  const bool verbose = std::getenv("KLM_VERBOSE") != nullptr;
  std::string out = std::string(node.is_list ? "List" : "Atom") + " id:" + std::to_string(node.info.unique_id) +
                    " content:" + std::to_string(node.info.content_id) + " { ";
  if (node.is_list) {
    out += "open_content: " + debug_quoted(node.open_content) +
           ", open_position: " + debug_quoted(dbg_pos(node.open_position)) + ", children: [";
    for (std::size_t i = 0; i < node.children.size(); ++i) {
      if (i) out += ", ";
      out += dbg_node(*node.children[i]);
    }
    out += "], close_content: " + debug_quoted(node.close_content) +
           ", close_position: " + debug_quoted(dbg_pos(node.close_position));
  } else {
    out += "content: " + debug_quoted(node.content) + ", position: " + debug_quoted(dbg_pos(node.position));
    if (verbose) out += std::string(", highlight: ") + kind_name(node.kind);
  }
  if (verbose) {
    const Syntax* next = node.info.next_sibling;
    out += std::string(", next_sibling: ") + (next ? (next->is_list ? "Some(List)" : "Some(Atom)") : "None");
  }
  return out + " }";
}

}  // namespace structural_diff
