/*
 * Finds the cheapest way to match two syntax trees as a shortest-path search and writes the
 * outcome to a ChangeMap. A Vertex is a position on each side plus the lists still open around
 * them; an Edge is one decision about the nodes there. mark_syntax takes vertices from a
 * RadixQueue in cost order, Search::set_neighbours builds their successors on demand through a
 * SeenTable, and populate_change_map replays the finished route. Vertices, edges and stacks live
 * in the search's Region and go with it; the map keeps no pointer into it and is written only
 * after a route is found.
 */
#include "diff/graph.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include <spdlog/spdlog.h>

#include "diff/similarity.h"

namespace structural_diff {

// The gaps between costs rank the choices, and none is below 1. Equal nodes at equal depth cost 1,
// or 201 for punctuation; entering two lists together costs 100 to 140; a novel node costs 300.
// Replacing an atom with levenshtein_pct 80 costs 520, less than the 600 for marking both sides
// novel, while at 0 it costs the same 600.
uint32_t Edge::cost() const {
  switch (kind) {
    case UnchangedNode: return std::min<uint32_t>(depth_difference + 1, 40) + (probably_punctuation ? 200 : 0);
    case EnterUnchangedDelimiter: return 100 + std::min<uint32_t>(depth_difference, 40);
    case ReplacedComment:
    case ReplacedString: return 500 + static_cast<uint8_t>(100 - levenshtein_pct);
    default: return 300;
  }
}

std::string Edge::dbg() const {
  switch (kind) {
    case UnchangedNode:
      return "UnchangedNode { depth_difference: " + std::to_string(depth_difference) +
             ", probably_punctuation: " + (probably_punctuation ? "true" : "false") + " }";
    case EnterUnchangedDelimiter:
      return "EnterUnchangedDelimiter { depth_difference: " + std::to_string(depth_difference) + " }";
    case ReplacedComment: return "ReplacedComment { levenshtein_pct: " + std::to_string(levenshtein_pct) + " }";
    case ReplacedString: return "ReplacedString { levenshtein_pct: " + std::to_string(levenshtein_pct) + " }";
    case NovelAtomLHS: return "NovelAtomLHS";
    case NovelAtomRHS: return "NovelAtomRHS";
    case EnterNovelDelimiterLHS: return "EnterNovelDelimiterLHS";
    case EnterNovelDelimiterRHS: return "EnterNovelDelimiterRHS";
  }
  return "?";
}

namespace {

// Bump allocator for one search; everything in it is trivially destructible.
class Region {
 public:
  template <typename T, typename... Args>
  T* make(Args&&... args) {
    // The region releases raw bytes and runs no destructor, so a type that owns something would
    // leak.
    static_assert(std::is_trivially_destructible_v<T>);
    void* p = allocate(sizeof(T), alignof(T));
    return new (p) T{std::forward<Args>(args)...};
  }
  template <typename T>
  T* make_array(std::size_t n) {
    static_assert(std::is_trivially_destructible_v<T>);
    // The elements are left uninitialised; the caller fills them before reading.
    return static_cast<T*>(allocate(sizeof(T) * n, alignof(T)));
  }
  std::size_t bytes() const { return total_; }

  struct Mark {
    std::size_t blocks, used, total;
  };
  Mark mark() const { return {blocks_.size(), used_, total_}; }
  // Frees everything allocated since the mark; nothing allocated since may still be referenced.
  void rollback(const Mark& m) {
    // Blocks added since the mark are released and used_ returns to the fill of the block that was
    // last then. If there was no block yet, used_ is set to a full one.
    if (blocks_.size() != m.blocks) {
      blocks_.resize(m.blocks);
      used_ = m.blocks == 0 ? kBlock : m.used;
    } else {
      used_ = m.used;
    }
    total_ = m.total;
  }

 private:
  void* allocate(std::size_t size, std::size_t align) {
    // Rounds up to the alignment, which must be a power of two: 13 bytes used and alignment 8 give
    // 16.
    std::size_t at = (used_ + align - 1) & ~(align - 1);
    // What is left of the old block is abandoned. One allocation must fit in a block, as its size
    // is not compared with kBlock.
    if (blocks_.empty() || at + size > kBlock) {
      blocks_.push_back(std::make_unique<std::byte[]>(kBlock));
      at = 0;
    }
    used_ = at + size;
    total_ += size;
    return blocks_.back().get() + at;
  }
  static constexpr std::size_t kBlock = 1 << 20;
  std::vector<std::unique_ptr<std::byte[]>> blocks_;
  std::size_t used_ = 0;
  std::size_t total_ = 0;
};

// Persistent stack of list nodes (one side of a PopEither entry).
struct NodeStack {
  const Syntax* node;
  const NodeStack* tail;
  // Number of nodes from here down, kept so that stacks of different depth are told apart without
  // walking them.
  uint32_t size;
};

// PopBoth holds the two lists entered together; PopEither the two stacks of lists entered
// on one side alone. Both share the two pointer slots to keep stack nodes small.
struct EnteredDelimiter {
  const void* lhs;
  const void* rhs;
  // Tells what the two pointers refer to; calling an accessor of the other form would cast to the
  // wrong type.
  bool pop_both;

  static EnteredDelimiter both(const Syntax* l, const Syntax* r) { return {l, r, true}; }
  static EnteredDelimiter either(const NodeStack* l, const NodeStack* r) { return {l, r, false}; }
  const Syntax* both_lhs() const { return static_cast<const Syntax*>(lhs); }
  const Syntax* both_rhs() const { return static_cast<const Syntax*>(rhs); }
  const NodeStack* either_lhs() const { return static_cast<const NodeStack*>(lhs); }
  const NodeStack* either_rhs() const { return static_cast<const NodeStack*>(rhs); }
};

// Entries are never changed once made. Vertices share tails, so leaving a list just means pointing
// at an earlier entry.
struct ParentStack {
  EnteredDelimiter entry;
  const ParentStack* tail;
};

struct Vertex;

struct Neighbour {
  Edge edge;
  Vertex* to;
};

// lhs or rhs is null when that side has run out of siblings; the parent ids then still tell which
// list it stands at the end of. The fields that form the key must stay fixed once the vertex is in
// the SeenTable, because growing the table hashes them again.
struct Vertex {
  const Syntax* lhs;
  const Syntax* rhs;
  const ParentStack* parents;
  uint32_t lhs_parent_id;
  uint32_t rhs_parent_id;
  bool has_predecessor = false;
  // Set once the neighbours are built, so that a vertex queued twice is expanded only once.
  bool expanded = false;
  uint8_t neighbour_count = 0;
  // Cheapest known cost from the start to this vertex; valid only when has_predecessor is set.
  uint32_t predecessor_cost = 0;
  Vertex* predecessor = nullptr;
  Neighbour* neighbours = nullptr;
  Vertex* second = nullptr;  // second vertex recorded under the same key

  bool top_is_pop_either() const { return parents && !parents->entry.pop_both; }
  bool is_end() const { return !lhs && !rhs && !parents; }
};

uint32_t id_of(const Syntax* n) { return n ? n->info.unique_id : 0; }
uint32_t parent_id_of(const Syntax* n) { return n->info.parent ? n->info.parent->info.unique_id : 0; }

// Compares positions and the kind of the top entry, not the rest of the open lists. Two vertices
// can therefore share a key with different stacks, which allocate_if_new sorts out.
bool same_key(const Vertex& a, const Vertex& b) {
  return id_of(a.lhs) == id_of(b.lhs) && id_of(a.rhs) == id_of(b.rhs) && a.lhs_parent_id == b.lhs_parent_id &&
         a.rhs_parent_id == b.rhs_parent_id && a.top_is_pop_either() == b.top_is_pop_either();
}

// Spreads each input bit over the whole word, since the table takes its index from the low bits
// and its tag from the high 32.
uint64_t mix(uint64_t x) {
  x ^= x >> 30;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 27;
  x *= 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// Must cover nothing that same_key ignores: equal keys with different hashes would miss each other
// in the table.
uint64_t key_hash(const Vertex& v) {
  const uint64_t nodes = uint64_t{id_of(v.lhs)} << 32 | id_of(v.rhs);
  const uint64_t parents = (uint64_t{v.lhs_parent_id} << 32 | v.rhs_parent_id) ^ (v.top_is_pop_either() ? 0x5555 : 0);
  return mix(mix(nodes) ^ parents);
}

bool same_node_stack(const NodeStack* a, const NodeStack* b) {
  const uint32_t sa = a ? a->size : 0, sb = b ? b->size : 0;
  if (sa != sb) return false;
  // The sizes are equal here, so both stacks end together. Reaching the same node means that the
  // rest is shared and equal, which spares the walk to the bottom.
  for (; a && b; a = a->tail, b = b->tail) {
    if (a == b) return true;
    if (a->node->info.content_id != b->node->info.content_id) return false;
  }
  return true;
}

// Two stacks count as equal when their lists have equal content ids, even if they are different
// nodes in the tree.
bool same_parents(const ParentStack* a, const ParentStack* b) {
  for (; a && b; a = a->tail, b = b->tail) {
    if (a == b) return true;
    if (a->entry.pop_both != b->entry.pop_both) return false;
    if (a->entry.pop_both) {
      if (a->entry.both_lhs()->info.content_id != b->entry.both_lhs()->info.content_id ||
          a->entry.both_rhs()->info.content_id != b->entry.both_rhs()->info.content_id)
        return false;
    } else if (!same_node_stack(a->entry.either_lhs(), b->entry.either_lhs()) ||
               !same_node_stack(a->entry.either_rhs(), b->entry.either_rhs())) {
      return false;
    }
  }
  // At least one side has ended here, so this holds only when both have; stacks of different depth
  // differ.
  return a == b;
}

// Open-addressing table of the first vertex of every key. Each slot keeps part of the hash
// so most probes never touch the vertex itself.
class SeenTable {
 public:
  // The capacity is a power of two, so a mask can replace the modulo, and at least twice the
  // expected count: 100 expected keys give 256 slots.
  explicit SeenTable(std::size_t expected) {
    std::size_t cap = 64;
    while (cap < expected * 2) cap <<= 1;
    slots_.assign(cap, Slot{});
  }
  std::size_t size() const { return size_; }

  Vertex* find(const Vertex& v) const {
    const uint64_t h = key_hash(v);
    const uint32_t tag = static_cast<uint32_t>(h >> 32);
    const std::size_t mask = slots_.size() - 1;
    // Linear probing. Nothing is ever removed, so an empty slot proves the key absent, and at
    // least half the slots stay empty, so the loop ends.
    for (std::size_t i = h & mask;; i = (i + 1) & mask) {
      const Slot& s = slots_[i];
      if (!s.vertex) return nullptr;
      if (s.tag == tag && same_key(*s.vertex, v)) return s.vertex;
    }
  }
  // Does not look for duplicates: call it only after find returned null for the same key. With 64
  // slots the 33rd insertion doubles the table first.
  void insert_new(Vertex* v) {
    if ((size_ + 1) * 2 > slots_.size()) grow();
    place(v, key_hash(*v));
    ++size_;
  }

 private:
  struct Slot {
    uint32_t tag = 0;
    Vertex* vertex = nullptr;
  };
  void place(Vertex* v, uint64_t h) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = h & mask;
    while (slots_[i].vertex) i = (i + 1) & mask;
    slots_[i] = Slot{static_cast<uint32_t>(h >> 32), v};
  }
  void grow() {
    std::vector<Slot> old(slots_.size() * 2, Slot{});
    // After the swap slots_ is the larger empty table and old holds the entries to place again,
    // since each index depends on the new mask.
    old.swap(slots_);
    for (const Slot& s : old)
      if (s.vertex) place(s.vertex, key_hash(*s.vertex));
  }
  std::vector<Slot> slots_;
  std::size_t size_ = 0;
};

// Monotone priority queue: lowest cost first, equal costs last-queued first.
class RadixQueue {
 public:
  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }
  // The cost must not be below the last one popped, or the bucket order no longer follows the cost
  // order.
  void push(uint32_t cost, Vertex* v) {
    buckets_[bucket_of(cost)].push_back({cost, v});
    ++size_;
  }
  // The queue must not be empty, as the search for a filled bucket has no other end.
  std::pair<uint32_t, Vertex*> pop() {
    if (buckets_[0].empty()) {
      std::size_t i = 1;
      while (buckets_[i].empty()) ++i;
      uint32_t min = buckets_[i].front().first;
      for (const auto& e : buckets_[i]) min = std::min(min, e.first);
      // Buckets are relative to last_, so raising it to the minimum moves each entry of this
      // bucket to a lower one. Those at the minimum land in bucket 0, which the code below can
      // then rely on being filled.
      last_ = min;
      std::vector<std::pair<uint32_t, Vertex*>> moving;
      moving.swap(buckets_[i]);
      for (const auto& e : moving) buckets_[bucket_of(e.first)].push_back(e);
    }
    auto e = buckets_[0].back();
    buckets_[0].pop_back();
    --size_;
    return e;
  }

 private:
  // The bucket is the position of the highest bit in which cost and last_ differ, 0 when they are
  // equal. With last_ at 300, a cost of 301 goes to bucket 1 and 600 to bucket 10.
  std::size_t bucket_of(uint32_t cost) const {
    const uint32_t x = cost ^ last_;
    return x == 0 ? 0 : 32 - static_cast<std::size_t>(std::countl_zero(x));
  }
  std::vector<std::pair<uint32_t, Vertex*>> buckets_[33];
  uint32_t last_ = 0;
  std::size_t size_ = 0;
};

// Divides by 1024 until the value is below that or the unit is GiB: 1536 gives "1.5 KiB".
std::string human_size(std::size_t bytes) {
  const char* units[] = {"B", "KiB", "MiB", "GiB"};
  double v = static_cast<double>(bytes);
  int u = 0;
  while (v >= 1024 && u < 3) {
    v /= 1024;
    ++u;
  }
  char buf[32];
  std::snprintf(buf, sizeof buf, u == 0 ? "%.0f %s" : "%.1f %s", v, units[u]);
  return buf;
}

// A possible next vertex as an edge leaves it, before pop_all_parents has moved it out of finished
// lists.
struct Candidate {
  const Syntax* lhs;
  const Syntax* rhs;
  uint32_t lhs_parent_id;
  uint32_t rhs_parent_id;
  const ParentStack* parents;
};

class Search {
 public:
  Search(std::size_t expected_keys) : seen_(expected_keys) {}

  Region region;
  SeenTable seen_;

  const ParentStack* push(const ParentStack* tail, EnteredDelimiter e) { return region.make<ParentStack>(e, tail); }

  const NodeStack* push_node(const NodeStack* tail, const Syntax* n) {
    return region.make<NodeStack>(n, tail, (tail ? tail->size : 0) + 1);
  }

  // Replaces the top PopEither entry by one with the given stacks, or removes it when both are empty.
  const ParentStack* replace_top_either(const ParentStack* parents, const NodeStack* l, const NodeStack* r) {
    // Dropping the empty entry exposes the one below, so that a PopEither on the stack has an open
    // list on at least one side.
    if (!l && !r) return parents->tail;
    return push(parents->tail, EnteredDelimiter::either(l, r));
  }

  // Moves a side that has run out of siblings to whatever follows its enclosing list, and repeats
  // while that is null too. When two lists entered together are both finished, both sides step
  // past them at once; if those were the last in their own parents, the loop climbs further.
  // Without this step, one place in the trees would appear as several vertices.
  void pop_all_parents(Candidate& c) {
    for (;;) {
      while (!c.lhs && c.parents && !c.parents->entry.pop_both && c.parents->entry.either_lhs()) {
        const NodeStack* ls = c.parents->entry.either_lhs();
        c.lhs = ls->node->info.next_sibling;
        c.lhs_parent_id = parent_id_of(ls->node);
        c.parents = replace_top_either(c.parents, ls->tail, c.parents->entry.either_rhs());
      }
      if (c.rhs || !c.parents) return;
      const EnteredDelimiter& top = c.parents->entry;
      if (top.pop_both) {
        // Lists entered together must be left together, so a finished side waits here until the
        // other has used up its nodes.
        if (c.lhs) return;
        c.lhs = top.both_lhs()->info.next_sibling;
        c.rhs = top.both_rhs()->info.next_sibling;
        c.lhs_parent_id = parent_id_of(top.both_lhs());
        c.rhs_parent_id = parent_id_of(top.both_rhs());
        c.parents = c.parents->tail;
        continue;
      }
      if (!top.either_rhs()) return;
      // A list entered on the right alone is left as soon as the right side is done, wherever the
      // left side stands.
      const NodeStack* rs = top.either_rhs();
      c.rhs = rs->node->info.next_sibling;
      c.rhs_parent_id = parent_id_of(rs->node);
      c.parents = replace_top_either(c.parents, top.either_lhs(), rs->tail);
    }
  }

  // `fresh` tells whether the candidate itself became the vertex.
  Vertex* allocate_if_new(const Candidate& c, bool& fresh) {
    // Built on the stack, so that looking up a known key costs no region memory.
    Vertex probe{c.lhs, c.rhs, c.parents, c.lhs_parent_id, c.rhs_parent_id};
    Vertex* first = seen_.find(probe);
    fresh = false;
    if (first) {
      // A key gets at most two vertices, however many different stacks lead to it. Once the second
      // exists it is returned without comparing parents, which keeps the graph from growing with
      // each combination of open lists.
      if (first->second) return first->second;
      if (same_parents(first->parents, c.parents)) return first;
      fresh = true;
      Vertex* v = region.make<Vertex>(probe);
      first->second = v;
      return v;
    }
    fresh = true;
    Vertex* v = region.make<Vertex>(probe);
    seen_.insert_new(v);
    return v;
  }

  // False when a vertex that is not the end has no next step.
  bool set_neighbours(Vertex* v) {
    if (v->expanded) return true;
    v->expanded = true;
    // Room for one edge from each branch below: three that use both nodes, one for the left and
    // one for the right.
    Neighbour buf[5];
    int count = 0;
    // Stack nodes built for a candidate that turns out to be a known vertex are released at once.
    Region::Mark mark = region.mark();
    auto add = [&](Edge e, Candidate c) {
      pop_all_parents(c);
      bool fresh = false;
      // The count returned by a fresh vertex moves the mark past it; otherwise the rollback drops
      // the stack entries made since the last edge, including those pushed while building the
      // arguments of add.
      buf[count++] = {e, allocate_if_new(c, fresh)};
      if (!fresh) region.rollback(mark);
      mark = region.mark();
    };
    const Syntax* l = v->lhs;
    const Syntax* r = v->rhs;
    if (l && r) {
      const uint32_t dd = l->info.num_ancestors > r->info.num_ancestors ? l->info.num_ancestors - r->info.num_ancestors
                                                                        : r->info.num_ancestors - l->info.num_ancestors;
      // Equal content lets the search step over both subtrees at once. The other edges are still
      // offered, as a dearer step here may lead to a cheaper route.
      if (l->info.content_id == r->info.content_id) {
        Edge e{Edge::UnchangedNode};
        e.depth_difference = dd;
        e.probably_punctuation = l->is_atom() && (l->content == "," || l->content == "." || l->content == ";");
        add(e, {l->info.next_sibling, r->info.next_sibling, v->lhs_parent_id, v->rhs_parent_id, v->parents});
      }
      // Matching delimiters let the two lists be entered as a pair even when their contents
      // differ. The children take these lists' ids as parent ids, and a null child marks an empty
      // list.
      if (l->is_list && r->is_list && l->open_content == r->open_content && l->close_content == r->close_content) {
        Edge e{Edge::EnterUnchangedDelimiter};
        e.depth_difference = dd;
        add(e,
            {l->children.empty() ? nullptr : l->children.front(), r->children.empty() ? nullptr : r->children.front(),
             l->info.unique_id, r->info.unique_id, push(v->parents, EnteredDelimiter::both(l, r))});
      }
      // Only comments and strings can be replaced, and only by an atom of the same kind; other
      // differing atoms are novel on each side.
      if (l->is_atom() && r->is_atom() && l->kind == r->kind &&
          (l->kind.tag == AtomKind::Comment || l->kind.tag == AtomKind::String) && l->content != r->content) {
        Edge e{l->kind.tag == AtomKind::Comment ? Edge::ReplacedComment : Edge::ReplacedString};
        e.levenshtein_pct = levenshtein_pct(l->content, r->content);
        add(e, {l->info.next_sibling, r->info.next_sibling, v->lhs_parent_id, v->rhs_parent_id, v->parents});
      }
    }
    if (l) {
      if (l->is_atom()) {
        add(Edge{Edge::NovelAtomLHS}, {l->info.next_sibling, r, v->lhs_parent_id, v->rhs_parent_id, v->parents});
      } else {
        const ParentStack* parents;
        // A list entered on one side joins an existing PopEither entry, so the left and right
        // stacks in it can be left in either order. On top of a PopBoth it needs an entry of its
        // own.
        if (v->top_is_pop_either())
          parents = push(v->parents->tail, EnteredDelimiter::either(push_node(v->parents->entry.either_lhs(), l),
                                                                    v->parents->entry.either_rhs()));
        else parents = push(v->parents, EnteredDelimiter::either(push_node(nullptr, l), nullptr));
        add(Edge{Edge::EnterNovelDelimiterLHS},
            {l->children.empty() ? nullptr : l->children.front(), r, l->info.unique_id, v->rhs_parent_id, parents});
      }
    }
    if (r) {
      if (r->is_atom()) {
        add(Edge{Edge::NovelAtomRHS}, {l, r->info.next_sibling, v->lhs_parent_id, v->rhs_parent_id, v->parents});
      } else {
        const ParentStack* parents;
        if (v->top_is_pop_either())
          parents = push(v->parents->tail, EnteredDelimiter::either(v->parents->entry.either_lhs(),
                                                                    push_node(v->parents->entry.either_rhs(), r)));
        else parents = push(v->parents, EnteredDelimiter::either(nullptr, push_node(nullptr, r)));
        add(Edge{Edge::EnterNovelDelimiterRHS},
            {l, r->children.empty() ? nullptr : r->children.front(), v->lhs_parent_id, r->info.unique_id, parents});
      }
    }
    // Both sides are null here. Since pop_all_parents leaves finished lists, that is expected only
    // at the end vertex, which mark_syntax does not expand.
    if (count == 0) return false;
    v->neighbours = region.make_array<Neighbour>(count);
    std::copy(buf, buf + count, v->neighbours);
    v->neighbour_count = static_cast<uint8_t>(count);
    return true;
  }
};

std::pair<std::size_t, std::size_t> count_section(const Syntax* first) {
  std::size_t nodes = 0, toplevel = 0;
  for (const Syntax* n = first; n; n = n->info.next_sibling) {
    nodes += n->is_list ? n->descendant_count : 1;
    ++toplevel;
  }
  return {nodes, toplevel};
}

std::string dbg_parents(const ParentStack* p) {
  std::string out = "[";
  for (bool first = true; p; p = p->tail, first = false) {
    if (!first) out += ", ";
    if (p->entry.pop_both) out += "PopBoth";
    else
      out += "PopEither(lhs count: " + std::to_string(p->entry.either_lhs() ? p->entry.either_lhs()->size : 0) +
             ", rhs count: " + std::to_string(p->entry.either_rhs() ? p->entry.either_rhs()->size : 0) + ")";
  }
  return out + "]";
}

// For the error text only; a parent id of 0 is printed as None.
std::string dbg_vertex(const Vertex& v) {
  auto node = [](const Syntax* n) { return n ? "Some(" + dbg_content(*n) + ")" : std::string("None"); };
  auto opt_id = [](uint32_t id) { return id ? "Some(" + std::to_string(id) + ")" : std::string("None"); };
  return "Vertex { neighbours: " + (v.expanded ? std::to_string(v.neighbour_count) + " neighbours" : "None") +
         ", predecessor: " + (v.has_predecessor ? "Some(" + std::to_string(v.predecessor_cost) + ")" : "None") +
         ", lhs_syntax: " + node(v.lhs) + ", rhs_syntax: " + node(v.rhs) + ", parents: " + dbg_parents(v.parents) +
         ", lhs_parent_id: " + opt_id(v.lhs_parent_id) + ", rhs_parent_id: " + opt_id(v.rhs_parent_id) + " }";
}

std::string pad(std::string s, std::size_t width) {
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s;
}

// Each step pairs an edge with the vertex it leaves, so lhs and rhs are the nodes that the
// decision is about.
Result<> populate_change_map(const std::vector<std::pair<Edge, const Vertex*>>& route, ChangeMap& map) {
  for (const auto& [edge, v] : route) {
    const Syntax* l = v->lhs;
    const Syntax* r = v->rhs;
    switch (edge.kind) {
      case Edge::UnchangedNode:
        // Both directions are needed, because each call records its first argument's side only.
        if (auto done = insert_deep_unchanged(l, r, map); !done) return done;
        if (auto done = insert_deep_unchanged(r, l, map); !done) return done;
        break;
      case Edge::EnterUnchangedDelimiter:
        // Marks just the two lists; later steps of the route decide about their children.
        map.insert(l, NodeChange::unchanged(r));
        map.insert(r, NodeChange::unchanged(l));
        break;
      case Edge::ReplacedComment:
      case Edge::ReplacedString:
        // Atoms with little in common are shown as novel instead of replaced: a levenshtein_pct of
        // 20 gives two novel nodes, 21 a replacement.
        if (edge.levenshtein_pct <= 20) {
          map.insert(l, NodeChange::novel());
          map.insert(r, NodeChange::novel());
        } else if (edge.kind == Edge::ReplacedComment) {
          map.insert(l, NodeChange::replaced_comment(l, r));
          map.insert(r, NodeChange::replaced_comment(r, l));
        } else {
          map.insert(l, NodeChange::replaced_string(l, r));
          map.insert(r, NodeChange::replaced_string(r, l));
        }
        break;
      case Edge::NovelAtomLHS:
      // Marks the list alone, not its descendants, since some of them may be matched further along
      // the route.
      case Edge::EnterNovelDelimiterLHS: map.insert(l, NodeChange::novel()); break;
      case Edge::NovelAtomRHS:
      case Edge::EnterNovelDelimiterRHS: map.insert(r, NodeChange::novel()); break;
    }
  }
  return ostrel::success();
}

}  // namespace

// Returns DeadlinePassed or ExceededGraphLimit with the map as it was, so the caller can fall back
// to something else. When both sides are null it succeeds without adding entries; one null side is
// searched normally.
Result<SearchResult> mark_syntax(const Syntax* lhs, const Syntax* rhs, ChangeMap& map, std::size_t graph_limit,
                                 const Deadline* deadline) {
  auto log = spdlog::default_logger()->clone("structural_diff::diff::dijkstra");
  const auto [lhs_nodes, lhs_top] = count_section(lhs);
  const auto [rhs_nodes, rhs_top] = count_section(rhs);
  log->info("LHS nodes: {} ({} toplevel), RHS nodes: {} ({} toplevel)", lhs_nodes, lhs_top, rhs_nodes, rhs_top);
  if (!lhs && !rhs) return SearchResult::Ok;

  // Most searches see a few vertices per node, far fewer than the product of the sides; the
  // table starts near that and grows when needed.
  const std::size_t product = lhs_nodes * rhs_nodes;
  const std::size_t typical = 8 * (lhs_nodes + rhs_nodes) + 64;
  // With 100 nodes on each side and a higher graph_limit this expects 1664 keys, so the table
  // opens with 4096 slots. The sum of the sides stands in when the product is 0 because one side
  // is empty.
  Search search(std::min({graph_limit, std::max(product, lhs_nodes + rhs_nodes), typical}));

  // The start is not entered in the SeenTable and has no predecessor.
  Vertex* start = search.region.make<Vertex>(Vertex{lhs, rhs, nullptr, 0, 0});
  RadixQueue queue;
  queue.push(0, start);
  Vertex* end = nullptr;
  std::size_t expansions = 0;
  while (!queue.empty()) {
    auto [cost, v] = queue.pop();
    // Finished when the end is popped, not when it is first reached: only then can no cheaper
    // route to it remain in the queue.
    if (v->is_end()) {
      end = v;
      break;
    }
    // The deadline is looked at on each 4096th expansion, to keep the check off the common path.
    if ((++expansions & 4095) == 0 && deadline_passed(deadline)) return SearchResult::DeadlinePassed;
    if (!search.set_neighbours(v)) return invariant_failed("Must always find some next steps if node is not the end");
    for (uint8_t i = 0; i < v->neighbour_count; ++i) {
      const Neighbour& nb = v->neighbours[i];
      const uint32_t next_cost = cost + nb.edge.cost();
      Vertex* w = nb.to;
      // A cheaper way to a known vertex queues it again, as the queue cannot lower a cost. The
      // older entry comes out later with a higher cost and improves nothing.
      if (!w->has_predecessor || next_cost < w->predecessor_cost) {
        w->has_predecessor = true;
        w->predecessor_cost = next_cost;
        w->predecessor = v;
        queue.push(next_cost, w);
      }
    }
    // The size counts keys, so a second vertex under the same key does not add to it.
    if (search.seen_.size() > graph_limit) {
      log->info("Reached graph limit, arena consumed {}", human_size(search.region.bytes()));
      return SearchResult::ExceededGraphLimit;
    }
  }
  if (!end) return invariant_failed("Ran out of graph nodes before reaching end");

  log->info("Saw {} vertices (a Vertex is {} bytes), arena consumed {}, with {} vertices left on heap.",
            search.seen_.size(), sizeof(Vertex), human_size(search.region.bytes()), queue.size());

  std::vector<const Vertex*> chain;
  for (const Vertex* v = end; v; v = v->predecessor) {
    chain.push_back(v);
    if (v == start) break;
  }
  std::reverse(chain.begin(), chain.end());
  std::vector<std::pair<Edge, const Vertex*>> route;
  route.reserve(chain.size());
  uint32_t total = 0;
  for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
    const Vertex* v = chain[i];
    const Vertex* w = chain[i + 1];
    if (same_key(*v, *w)) return invariant_failed("internal error: a route step stays on the same vertex");
    const Neighbour* best = nullptr;
    for (uint8_t k = 0; k < v->neighbour_count; ++k) {
      const Neighbour& nb = v->neighbours[k];
      // Several edges can lead to the same key, so the cheapest is taken: a pair of equal empty
      // lists can be stepped over for 1 or entered and left again for 100.
      if (same_key(*nb.to, *w) && (!best || nb.edge.cost() < best->edge.cost())) best = &nb;
    }
    if (!best)
      return invariant_failed("Expected a route between the two vertices " + dbg_vertex(*v) + " and " + dbg_vertex(*w));
    route.emplace_back(best->edge, v);
    total += best->edge.cost();
  }
  if (route.empty()) return invariant_failed("Expected non-empty route");

  // Building the step descriptions is skipped unless they will be logged.
  if (log->should_log(spdlog::level::debug)) {
    log->debug("Found a path of {} with cost {}.", route.size(), total);
    // The variable only has to exist; its value is not read.
    const std::size_t n = std::getenv("KLM_VERBOSE") ? 50 : 5;
    std::string steps = "[";
    for (std::size_t i = 0; i < route.size() && i < n; ++i) {
      const auto& [edge, v] = route[i];
      if (i) steps += ", ";
      steps += pad(v->lhs ? dbg_content(*v->lhs) : "None", 20) + " " + pad(v->rhs ? dbg_content(*v->rhs) : "None", 20) +
               " --- " + pad(std::to_string(edge.cost()), 3) + " " + edge.dbg();
    }
    log->debug("Initial {} items on path: {}]", n, steps);
  }

  if (auto done = populate_change_map(route, map); !done) return std::move(done).error();
  return SearchResult::Ok;
}

}  // namespace structural_diff
