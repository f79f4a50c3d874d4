/*
 * Marks what is equal on both sides and returns the remaining node runs as sections.
 * mark_unchanged first trims equal ends, then peels off list pairs that share much unique content,
 * and finally trims and splits each piece by a sequence comparison. Trimming writes to the
 * ChangeMap directly, while the split functions just return entries that mark_unchanged then
 * applies. split_unchanged_toplevel and split_unchanged_singleton_list call each other to descend
 * through single lists with equal delimiters. Node order is kept throughout, so sections come out
 * in source order.
 */
#include "diff/unchanged.h"

#include <cstdlib>
#include <string_view>
#include <unordered_set>

#include "diff/seq_diff.h"

namespace structural_diff {

// "12" and "+12" give 12 and "0" gives 0, while "-1", "1x" and a lone "+" fall back to the
// default.
uint32_t tiny_threshold_from(const char* value) {
  if (!value) return kDefaultTinyThreshold;
  std::string_view s(value);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return kDefaultTinyThreshold;
  uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return kDefaultTinyThreshold;
    v = v * 10 + static_cast<uint64_t>(c - '0');
    // Checking after each digit keeps v within 32 bits before the next multiplication, so the
    // 64-bit value cannot wrap however long the input is.
    if (v > 4294967295u) return kDefaultTinyThreshold;
  }
  return static_cast<uint32_t>(v);
}

uint32_t tiny_threshold() { return tiny_threshold_from(std::getenv("KLM_TINY_THRESHOLD")); }

namespace {

// Both sides' nodes are keys in the same map, so a pair has to be recorded in each direction.
Result<> mark_pair_deep(const Syntax* l, const Syntax* r, ChangeMap& map) {
  if (auto done = insert_deep_unchanged(l, r, map); !done) return done;
  return insert_deep_unchanged(r, l, map);
}

// Compares the delimiters alone; the children may differ completely.
bool same_delimiters(const Syntax* l, const Syntax* r) {
  return l->is_list && r->is_list && l->open_content == r->open_content && l->close_content == r->close_content;
}

// Descends below a unique node too, so the set also holds the unique ids nested inside it.
void find_unique_content_ids(const Syntax* node, std::unordered_set<uint32_t>& ids) {
  if (node->info.content_is_unique) ids.insert(node->info.content_id);
  if (node->is_list)
    for (const Syntax* c : node->children) find_unique_content_ids(c, ids);
}

// Stops at the first shared unique node on each path. A shared list holding five shared atoms
// therefore counts as 1, not 6.
std::size_t count_unique_subtrees(const Syntax* node, const std::unordered_set<uint32_t>& ids) {
  if (node->info.content_is_unique && ids.count(node->info.content_id)) return 1;
  if (node->is_atom()) return 0;
  std::size_t n = 0;
  for (const Syntax* c : node->children) n += count_unique_subtrees(c, ids);
  return n;
}

// Turns the nodes gathered so far into entries and empties both lists for the next run. It has to
// run before an unchanged tree is emitted, or the entries would leave source order.
void flush_pending(std::vector<Syntax*>& pl, std::vector<Syntax*>& pr, uint32_t threshold, std::vector<SplitEntry>& out,
                   const Deadline* deadline) {
  if (pl.empty() && pr.empty()) return;
  for (auto& e : split_unchanged_singleton_list(pl, pr, threshold, deadline)) out.push_back(std::move(e));
  pl.clear();
  pr.clear();
}

}  // namespace

// Pairs nodes of equal content id from the front, then from the back. Ids 1 2 3 4 against 1 5 4
// lose the 1 and the 4, which leaves 2 3 and 5.
Result<Shrunk> shrink_unchanged_at_ends(std::vector<Syntax*> lhs, std::vector<Syntax*> rhs, ChangeMap& map) {
  bool changed = false;
  std::size_t lo_l = 0, lo_r = 0, hi_l = lhs.size(), hi_r = rhs.size();
  while (lo_l < hi_l && lo_r < hi_r && lhs[lo_l]->info.content_id == rhs[lo_r]->info.content_id) {
    if (auto done = mark_pair_deep(lhs[lo_l], rhs[lo_r], map); !done) return std::move(done).error();
    ++lo_l;
    ++lo_r;
    changed = true;
  }
  // The bounds left by the front pass stop a node from being paired twice: with 7 7 against 7, the
  // front uses up the right side and one left node remains.
  while (lo_l < hi_l && lo_r < hi_r && lhs[hi_l - 1]->info.content_id == rhs[hi_r - 1]->info.content_id) {
    if (auto done = mark_pair_deep(lhs[hi_l - 1], rhs[hi_r - 1], map); !done) return std::move(done).error();
    --hi_l;
    --hi_r;
    changed = true;
  }
  std::vector<Syntax*> rest_l(lhs.begin() + static_cast<std::ptrdiff_t>(lo_l),
                              lhs.begin() + static_cast<std::ptrdiff_t>(hi_l));
  std::vector<Syntax*> rest_r(rhs.begin() + static_cast<std::ptrdiff_t>(lo_r),
                              rhs.begin() + static_cast<std::ptrdiff_t>(hi_r));

  // With one list left on each side, the trimming goes on inside it. If that marks nothing, the
  // pair is returned whole, so its delimiters still take part in the search.
  if (rest_l.size() == 1 && rest_r.size() == 1 && same_delimiters(rest_l[0], rest_r[0])) {
    Syntax* l = rest_l[0];
    Syntax* r = rest_r[0];
    auto inner = shrink_unchanged_at_ends(l->children, r->children, map);
    if (!inner) return inner;
    auto& [inner_changed, inner_l, inner_r] = *inner;
    if (inner_changed) {
      // A plain insert marks the list node without its children, since some of them may still
      // differ. The caller then gets the remaining children in place of the lists.
      map.insert(l, NodeChange::unchanged(r));
      map.insert(r, NodeChange::unchanged(l));
      return Shrunk{true, std::move(inner_l), std::move(inner_r)};
    }
  }
  return Shrunk{changed, std::move(rest_l), std::move(rest_r)};
}

// At least four shared unique subtrees are needed; the size of the lists plays no part.
bool is_mostly_unchanged_list(const Syntax* lhs, const Syntax* rhs) {
  if (!lhs->is_list || !rhs->is_list) return false;
  std::unordered_set<uint32_t> ids;
  find_unique_content_ids(rhs, ids);
  return count_unique_subtrees(lhs, ids) > 3;
}

std::vector<SplitEntry> split_unchanged_toplevel(const std::vector<Syntax*>& lhs, const std::vector<Syntax*>& rhs,
                                                 uint32_t threshold, const Deadline* deadline) {
  std::vector<uint32_t> l_ids, r_ids;
  l_ids.reserve(lhs.size());
  r_ids.reserve(rhs.size());
  for (const Syntax* n : lhs) l_ids.push_back(n->info.content_id);
  for (const Syntax* n : rhs) r_ids.push_back(n->info.content_id);
  const auto ops = seq_diff(l_ids, r_ids, deadline);
  // Past the comparison's work bound everything stays for the route search, whose own
  // limit then decides.
  if (!ops) return {SplitEntry{ChangeState::MaybeChanged, lhs, rhs}};

  std::vector<SplitEntry> out;
  std::vector<Syntax*> pl, pr;
  for (const SeqOp& op : *ops) {
    switch (op.kind) {
      case SeqOp::LeftOnly: pl.push_back(lhs[op.left]); break;
      case SeqOp::RightOnly: pr.push_back(rhs[op.right]); break;
      case SeqOp::Both: {
        Syntax* l = lhs[op.left];
        Syntax* r = rhs[op.right];
        // Equal lists with enough descendants cut the run in two. Smaller equal nodes and atoms
        // join the pending run on both sides: with a threshold of 10, a list of 12 descendants
        // splits and one of 9 does not.
        if (l->is_list && l->descendant_count >= threshold) {
          flush_pending(pl, pr, threshold, out, deadline);
          out.push_back({ChangeState::UnchangedTree, {l}, {r}});
        } else {
          pl.push_back(l);
          pr.push_back(r);
        }
        break;
      }
    }
  }
  flush_pending(pl, pr, threshold, out, deadline);
  return out;
}

std::vector<SplitEntry> split_unchanged_singleton_list(const std::vector<Syntax*>& lhs, const std::vector<Syntax*>& rhs,
                                                       uint32_t threshold, const Deadline* deadline) {
  if (lhs.size() == 1 && rhs.size() == 1 && same_delimiters(lhs[0], rhs[0])) {
    auto inner = split_unchanged_toplevel(lhs[0]->children, rhs[0]->children, threshold, deadline);
    // Fewer than two inner entries means that the children did not split, so the pair stays whole.
    // Otherwise the outer delimiters come first, followed by the inner entries.
    if (inner.size() < 2) return {SplitEntry{ChangeState::MaybeChanged, lhs, rhs}};
    std::vector<SplitEntry> out;
    out.reserve(inner.size() + 1);
    out.push_back({ChangeState::UnchangedDelimiters, lhs, rhs});
    for (auto& e : inner) out.push_back(std::move(e));
    return out;
  }
  return {SplitEntry{ChangeState::MaybeChanged, lhs, rhs}};
}

Result<std::vector<Section>> mark_unchanged(const std::vector<Syntax*>& lhs_nodes,
                                            const std::vector<Syntax*>& rhs_nodes, ChangeMap& map,
                                            const Deadline* deadline) {
  auto shrunk = shrink_unchanged_at_ends(lhs_nodes, rhs_nodes, map);
  if (!shrunk) return std::move(shrunk).error();
  auto& [ignored, lhs, rhs] = *shrunk;
  (void)ignored;

  // Mostly unchanged lists at the two ends become sections of their own.
  std::vector<Section> front, back;
  std::size_t lo_l = 0, lo_r = 0, hi_l = lhs.size(), hi_r = rhs.size();
  while (lo_l < hi_l && lo_r < hi_r && is_mostly_unchanged_list(lhs[lo_l], rhs[lo_r])) {
    front.push_back({{lhs[lo_l]}, {rhs[lo_r]}});
    ++lo_l;
    ++lo_r;
  }
  while (lo_l < hi_l && lo_r < hi_r && is_mostly_unchanged_list(lhs[hi_l - 1], rhs[hi_r - 1])) {
    back.push_back({{lhs[hi_l - 1]}, {rhs[hi_r - 1]}});
    --hi_l;
    --hi_r;
  }
  std::vector<Section> sections = std::move(front);
  // One side may be empty here, which makes a section of pure additions or removals.
  if (lo_l < hi_l || lo_r < hi_r)
    sections.push_back(
        {{lhs.begin() + static_cast<std::ptrdiff_t>(lo_l), lhs.begin() + static_cast<std::ptrdiff_t>(hi_l)},
         {rhs.begin() + static_cast<std::ptrdiff_t>(lo_r), rhs.begin() + static_cast<std::ptrdiff_t>(hi_r)}});
  // The back pairs were gathered from the end inwards, so reading them in reverse restores source
  // order.
  for (auto it = back.rbegin(); it != back.rend(); ++it) sections.push_back(std::move(*it));

  std::vector<Section> result;
  for (Section& section : sections) {
    // A peeled section has a single list on each side, so this second pass can step through equal
    // delimiters and trim the children's ends.
    auto inner = shrink_unchanged_at_ends(std::move(section.lhs), std::move(section.rhs), map);
    if (!inner) return std::move(inner).error();
    auto& [changed, l, r] = *inner;
    (void)changed;
    const uint32_t threshold = tiny_threshold();
    for (SplitEntry& e : split_unchanged_toplevel(l, r, threshold, deadline)) {
      switch (e.state) {
        case ChangeState::UnchangedDelimiters:
        case ChangeState::UnchangedTree:
          // The loop below indexes both sides with the left side's length.
          if (e.lhs.size() != e.rhs.size())
            return invariant_failed("internal error: unchanged section sides differ in length");
          for (std::size_t i = 0; i < e.lhs.size(); ++i) {
            if (e.state == ChangeState::UnchangedTree) {
              if (auto done = mark_pair_deep(e.lhs[i], e.rhs[i], map); !done) return std::move(done).error();
            } else {
              map.insert(e.lhs[i], NodeChange::unchanged(e.rhs[i]));
              map.insert(e.rhs[i], NodeChange::unchanged(e.lhs[i]));
            }
          }
          break;
        case ChangeState::MaybeChanged: result.push_back({std::move(e.lhs), std::move(e.rhs)}); break;
      }
    }
  }
  // An empty result means that no nodes are left for the route search.
  return result;
}

}  // namespace structural_diff
