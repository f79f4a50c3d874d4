/*
 * Turns the match entries of both sides into hunks of line pairs, then joins hunks that lie close
 * together. matched_pos_to_hunks uses unchanged entries as sync points, keeps the novel ones and
 * pairs each novel line with an opposite looked up in the maps from opposite_positions.
 * merge_adjacent widens each hunk with fill_gaps and add_context only to measure its reach, and
 * joins neighbours whose reach shares a line. Both maps must describe the same entries as the
 * hunks, the left one keyed by left lines and the right one by right lines. No state is kept
 * between calls.
 */
#include "diff/hunks.h"

#include <algorithm>
#include <deque>

namespace structural_diff {

OppositeMap opposite_positions(const std::vector<MatchedPos>& entries) {
  OppositeMap map;
  for (const MatchedPos& mp : entries) {
    const MatchKind& k = mp.kind;
    if (k.tag == MatchKind::UnchangedToken) {
      if (k.self_pos.empty() || k.opposite_pos.empty()) continue;
      const std::size_t n = std::max(k.self_pos.size(), k.opposite_pos.size());
      for (std::size_t i = 0; i < n; ++i) {
        const LineSpan& s = k.self_pos[std::min(i, k.self_pos.size() - 1)];
        const LineSpan& o = k.opposite_pos[std::min(i, k.opposite_pos.size() - 1)];
        map[s.line].insert(o.line);
      }
    } else if (k.tag == MatchKind::UnchangedPartOfNovelItem) {
      if (k.self_pos.empty()) continue;
      auto& set = map[k.self_pos.front().line];
      for (const LineSpan& o : k.opposite_pos) set.insert(o.line);
    }
  }
  return map;
}

std::pair<std::set<uint32_t>, std::set<uint32_t>> lines_with_novel(const std::vector<MatchedPos>& lhs,
                                                                   const std::vector<MatchedPos>& rhs) {
  std::pair<std::set<uint32_t>, std::set<uint32_t>> out;
  for (const MatchedPos& mp : lhs)
    if (mp.kind.is_novel()) out.first.insert(mp.pos.line);
  for (const MatchedPos& mp : rhs)
    if (mp.kind.is_novel()) out.second.insert(mp.pos.line);
  return out;
}

// Picks the smallest opposite line strictly past prev_opposite, so a caller that moves forward
// never repeats a line or steps back. With opposites {4, 9}, a previous 4 gives 9 and a previous 9
// gives nothing.
OptLine next_opposite(uint32_t line, const OppositeMap& map, OptLine prev_opposite) {
  auto it = map.find(line);
  if (it == map.end() || it->second.empty()) return std::nullopt;
  if (!prev_opposite) return *it->second.begin();
  auto up = it->second.upper_bound(*prev_opposite);
  if (up == it->second.end()) return std::nullopt;
  return *up;
}

namespace {

struct Tagged {
  Side side;
  const MatchedPos* mp;
};

// Empties both queues into one display order. Entries that share a line with the last unchanged
// pair come first, so they stay attached to it. Next come the leading entries on lines without any
// opposite, left before right, and last whatever remains. Each pass stops at the first entry its
// test rejects, so the order within a side never changes.
std::vector<Tagged> novel_section_in_order(std::deque<const MatchedPos*>& l, std::deque<const MatchedPos*>& r,
                                           OptLine prev_l, OptLine prev_r, const OppositeMap& lhs_map,
                                           const OppositeMap& rhs_map) {
  std::vector<Tagged> out;
  auto take_while = [&](std::deque<const MatchedPos*>& q, Side side, auto pred) {
    while (!q.empty() && pred(q.front())) {
      out.push_back({side, q.front()});
      q.pop_front();
    }
  };
  if (prev_l) take_while(l, Side::Left, [&](const MatchedPos* m) { return m->pos.line == *prev_l; });
  if (prev_r) take_while(r, Side::Right, [&](const MatchedPos* m) { return m->pos.line == *prev_r; });
  take_while(l, Side::Left, [&](const MatchedPos* m) { return !lhs_map.count(m->pos.line); });
  take_while(r, Side::Right, [&](const MatchedPos* m) { return !rhs_map.count(m->pos.line); });
  take_while(l, Side::Left, [](const MatchedPos*) { return true; });
  take_while(r, Side::Right, [](const MatchedPos*) { return true; });
  return out;
}

std::vector<MatchedPos> sorted_by_pos(const std::vector<MatchedPos>& v) {
  std::vector<MatchedPos> out = v;
  std::stable_sort(out.begin(), out.end(), [](const MatchedPos& a, const MatchedPos& b) { return a.pos < b.pos; });
  return out;
}

std::pair<std::set<uint32_t>, std::set<uint32_t>> find_novel_lines(const std::vector<LinePair>& pairs,
                                                                   const std::set<uint32_t>& novel_l,
                                                                   const std::set<uint32_t>& novel_r) {
  std::pair<std::set<uint32_t>, std::set<uint32_t>> out;
  for (const auto& [l, r] : pairs) {
    if (l && novel_l.count(*l)) out.first.insert(*l);
    if (r && novel_r.count(*r)) out.second.insert(*r);
  }
  return out;
}

LinePair mirrored(const LinePair& p) { return {p.second, p.first}; }

}  // namespace

Result<std::vector<Hunk>> matched_pos_to_hunks(const std::vector<MatchedPos>& lhs_in,
                                               const std::vector<MatchedPos>& rhs_in) {
  const OppositeMap lhs_map = opposite_positions(lhs_in);
  const OppositeMap rhs_map = opposite_positions(rhs_in);
  const std::vector<MatchedPos> lhs = sorted_by_pos(lhs_in);
  const std::vector<MatchedPos> rhs = sorted_by_pos(rhs_in);

  std::vector<Tagged> ordered;
  // These pointers, and those in ordered, refer to the sorted copies above, so lhs and rhs must
  // not be changed from here on.
  std::deque<const MatchedPos*> pend_l, pend_r;
  OptLine prev_l, prev_r;
  std::size_t i = 0, j = 0;
  auto flush = [&] {
    for (const Tagged& t : novel_section_in_order(pend_l, pend_r, prev_l, prev_r, lhs_map, rhs_map))
      ordered.push_back(t);
    pend_l.clear();
    pend_r.clear();
  };
  // Both sides advance in step: ignored entries are skipped, novel ones are queued, and only when
  // each side stands at an unchanged entry or at its end is the queue flushed. An unchanged entry
  // facing an exhausted side breaks the one-to-one pairing and is reported as an error.
  for (;;) {
    const MatchedPos* l = i < lhs.size() ? &lhs[i] : nullptr;
    const MatchedPos* r = j < rhs.size() ? &rhs[j] : nullptr;
    if (l && l->kind.tag == MatchKind::Ignored) {
      ++i;
      continue;
    }
    if (r && r->kind.tag == MatchKind::Ignored) {
      ++j;
      continue;
    }
    if (l && l->kind.is_novel()) {
      pend_l.push_back(l);
      ++i;
      continue;
    }
    if (r && r->kind.is_novel()) {
      pend_r.push_back(r);
      ++j;
      continue;
    }
    if (l && r) {
      // The flush must come before prev_l and prev_r move on, because the queued entries follow
      // the previous unchanged pair and are ordered against its lines.
      flush();
      prev_l = l->pos.line;
      prev_r = r->pos.line;
      ++i;
      ++j;
      continue;
    }
    if (!l && !r) {
      flush();
      break;
    }
    return invariant_failed(
        "internal error: entered unreachable code: Should be impossible: every LHS Unchanged MatchedPos should have a "
        "corresponding RHS Unchanged MatchedPos\n" +
        (l ? dbg_matched_pos(*l) : std::string("None")) + "\n" + (r ? dbg_matched_pos(*r) : std::string("None")));
  }

  // Line pairs in display order.
  std::vector<LinePair> pairs;
  OptLine last_l, last_r;
  for (const Tagged& t : ordered) {
    const uint32_t line = t.mp->pos.line;
    if (t.side == Side::Left) {
      // Several novel entries may sit on one line, and a later one may go back to an earlier line;
      // only a line past the last one taken from this side starts a new pair.
      if (last_l && line <= *last_l) continue;
      pairs.emplace_back(line, next_opposite(line, lhs_map, last_r));
      last_l = line;
    } else {
      if (last_r && line <= *last_r) continue;
      pairs.emplace_back(next_opposite(line, rhs_map, last_l), line);
      last_r = line;
    }
  }

  // Keep both sides strictly increasing.
  std::vector<LinePair> filtered;
  OptLine kept_l, kept_r;
  // A number that does not grow is blanked, and a pair left with no number is dropped. For example
  // (5, 8), (6, 8) becomes (5, 8), (6, none). The unsigned subtractions in the grouping below rely
  // on this order.
  for (const auto& [l, r] : pairs) {
    OptLine nl, nr;
    if (l && (!kept_l || *l > *kept_l)) nl = kept_l = l;
    if (r && (!kept_r || *r > *kept_r)) nr = kept_r = r;
    if (nl || nr) filtered.emplace_back(nl, nr);
  }

  const auto [novel_l, novel_r] = lines_with_novel(lhs_in, rhs_in);
  std::vector<Hunk> hunks;
  std::vector<LinePair> group;
  OptLine seen_l, seen_r;
  auto close_group = [&] {
    if (group.empty()) return;
    Hunk h;
    h.lines = std::move(group);
    std::tie(h.novel_lhs, h.novel_rhs) = find_novel_lines(h.lines, novel_l, novel_r);
    hunks.push_back(std::move(h));
    // A moved-from vector has an unspecified value, so it is cleared before it takes the next
    // group.
    group.clear();
  };
  for (const LinePair& p : filtered) {
    const bool joins = group.empty() || (p.first && seen_l && *p.first - *seen_l <= 4) ||
                       (p.second && seen_r && *p.second - *seen_r <= 4);
    if (!joins) close_group();
    group.push_back(p);
    if (p.first) seen_l = p.first;
    if (p.second) seen_r = p.second;
  }
  close_group();
  return hunks;
}

// Expects candidates nearest first, that is descending, and returns pairs in ascending order. The
// first candidate with a known opposite takes its largest one, and lines further up count down
// from there without consulting the map. Candidates 9, 8, 7 with 9 mapped to 12 give (7, 10), (8,
// 11), (9, 12).
std::vector<LinePair> before_with_opposites(const std::vector<uint32_t>& candidates, const OppositeMap& map) {
  std::vector<LinePair> out;
  OptLine o;
  bool exhausted = false;
  for (uint32_t line : candidates) {
    OptLine opp;
    if (exhausted) {
    } else if (!o) {
      auto it = map.find(line);
      if (it != map.end() && !it->second.empty()) o = opp = *it->second.rbegin();
      if (o && *o == 0) exhausted = true;
    } else {
      o = *o - 1;
      opp = o;
      if (*o == 0) exhausted = true;
    }
    out.emplace_back(line, opp);
  }
  std::reverse(out.begin(), out.end());
  return out;
}

// Forward counterpart, with candidates ascending. The first opposite found past prev_opposite
// anchors the count, which then rises by one per line up to and including opposite_bound. Later
// candidates keep their own line with no opposite.
std::vector<LinePair> after_with_opposites(const std::vector<uint32_t>& candidates, const OppositeMap& map,
                                           OptLine prev_opposite, uint32_t opposite_bound) {
  std::vector<LinePair> out;
  OptLine o;
  bool stopped = false;
  for (uint32_t line : candidates) {
    OptLine opp;
    if (stopped) {
    } else if (!o) {
      opp = o = next_opposite(line, map, prev_opposite);
    } else if (*o < opposite_bound) {
      o = *o + 1;
      opp = o;
    } else {
      stopped = true;
    }
    out.emplace_back(line, opp);
  }
  return out;
}

// Adds aligned lines above the first pair and below the last one. Each end is driven by the left
// line if the pair has one, otherwise by the right line with the map swapped and the results
// mirrored back. Empty pairs come back empty.
std::vector<LinePair> add_context(const std::vector<LinePair>& pairs, const OppositeMap& lhs_map,
                                  const OppositeMap& rhs_map, uint32_t lhs_count, uint32_t rhs_count, uint32_t n) {
  std::vector<LinePair> before;
  if (!pairs.empty()) {
    const LinePair& first = pairs.front();
    auto candidates_before = [&](uint32_t h) {
      std::vector<uint32_t> c;
      const uint32_t lowest = h - 1 - std::min(n, h - 1);
      for (uint32_t x = h - 1;; --x) {
        c.push_back(x);
        if (x == lowest) break;
      }
      return c;
    };
    if (first.first) {
      if (*first.first > 0) before = before_with_opposites(candidates_before(*first.first), lhs_map);
    } else if (first.second && *first.second > 0) {
      for (const LinePair& p : before_with_opposites(candidates_before(*first.second), rhs_map))
        before.push_back(mirrored(p));
    }
  }

  std::vector<LinePair> result = before;
  result.insert(result.end(), pairs.begin(), pairs.end());
  if (result.empty()) return result;

  const LinePair last = result.back();
  // Looks through the whole result, since the last pair may lack this side. The value found keeps
  // the context below from reusing an opposite line that is already shown.
  auto last_present = [&](bool left) {
    OptLine v;
    for (const LinePair& p : result)
      if (left ? p.first.has_value() : p.second.has_value()) v = left ? p.first : p.second;
    return v;
  };
  auto candidates_after = [&](uint32_t v, uint32_t count) {
    std::vector<uint32_t> c;
    // The sum is taken in 64 bits so that a large n cannot wrap it. The count itself is a
    // permitted line: v = 10 and n = 3 give 11 to 14 if count is at least 14.
    const uint64_t top = std::min<uint64_t>(uint64_t{v} + n + 1, count);
    for (uint64_t x = uint64_t{v} + 1; x <= top; ++x) c.push_back(static_cast<uint32_t>(x));
    return c;
  };
  std::vector<LinePair> after;
  if (last.first) {
    if (*last.first < lhs_count)
      after = after_with_opposites(candidates_after(*last.first, lhs_count), lhs_map, last_present(false), rhs_count);
  } else if (last.second && *last.second < rhs_count) {
    for (const LinePair& p :
         after_with_opposites(candidates_after(*last.second, rhs_count), rhs_map, last_present(true), lhs_count))
      after.push_back(mirrored(p));
  }
  result.insert(result.end(), after.begin(), after.end());
  return result;
}

// Appends the second hunk's lines after the first's, showing each line number once per side. If
// (5, 8) is already in, a later (5, 9) is added as (none, 9), and a pair with nothing new is
// skipped.
Hunk Hunk::merge(const Hunk& first, const Hunk& second) {
  Hunk out;
  std::set<uint32_t> seen_l, seen_r;
  auto add = [&](const LinePair& p) {
    const bool l_seen = p.first && seen_l.count(*p.first);
    const bool r_seen = p.second && seen_r.count(*p.second);
    const bool all_seen = (!p.first || l_seen) && (!p.second || r_seen);
    if (all_seen) return;
    out.lines.emplace_back(l_seen ? std::nullopt : p.first, r_seen ? std::nullopt : p.second);
    if (p.first) seen_l.insert(*p.first);
    if (p.second) seen_r.insert(*p.second);
  };
  for (const LinePair& p : first.lines) add(p);
  for (const LinePair& p : second.lines) add(p);
  out.novel_lhs = first.novel_lhs;
  out.novel_lhs.insert(second.novel_lhs.begin(), second.novel_lhs.end());
  out.novel_rhs = first.novel_rhs;
  out.novel_rhs.insert(second.novel_rhs.begin(), second.novel_rhs.end());
  return out;
}

namespace {

// Inserts the line numbers skipped between neighbouring pairs, matched from the top of the gap.
// Between (5, 5) and (8, 7) it adds (6, 6) and (7, none). A side with no number keeps its earlier
// position, so its gap is filled when it next appears.
std::vector<LinePair> fill_gaps(const std::vector<LinePair>& pairs) {
  std::vector<LinePair> out;
  OptLine prev_l, prev_r;
  for (const LinePair& p : pairs) {
    std::vector<uint32_t> miss_l, miss_r;
    if (prev_l && p.first && *p.first > *prev_l + 1)
      for (uint32_t x = *prev_l + 1; x < *p.first; ++x) miss_l.push_back(x);
    if (prev_r && p.second && *p.second > *prev_r + 1)
      for (uint32_t x = *prev_r + 1; x < *p.second; ++x) miss_r.push_back(x);
    const std::size_t n = std::max(miss_l.size(), miss_r.size());
    for (std::size_t k = 0; k < n; ++k)
      out.emplace_back(k < miss_l.size() ? OptLine(miss_l[k]) : std::nullopt,
                       k < miss_r.size() ? OptLine(miss_r[k]) : std::nullopt);
    out.push_back(p);
    if (p.first) prev_l = p.first;
    if (p.second) prev_r = p.second;
  }
  return out;
}

// Walks both sorted sets once, always advancing the smaller value, so the cost is linear.
bool intersects(const std::set<uint32_t>& a, const std::set<uint32_t>& b) {
  auto i = a.begin(), j = b.begin();
  while (i != a.end() && j != b.end()) {
    if (*i == *j) return true;
    if (*i < *j) ++i;
    else ++j;
  }
  return false;
}

}  // namespace

std::vector<Hunk> merge_adjacent(const std::vector<Hunk>& hunks, const OppositeMap& lhs_map, const OppositeMap& rhs_map,
                                 uint32_t lhs_count, uint32_t rhs_count, uint32_t context) {
  std::vector<Hunk> out;
  std::optional<Hunk> pending;
  std::set<uint32_t> pend_l, pend_r;
  for (const Hunk& h : hunks) {
    std::set<uint32_t> lines_l, lines_r;
    for (const LinePair& p : add_context(fill_gaps(h.lines), lhs_map, rhs_map, lhs_count, rhs_count, context)) {
      if (p.first) lines_l.insert(*p.first);
      if (p.second) lines_r.insert(*p.second);
    }
    if (!pending) {
      pending = h;
      pend_l = std::move(lines_l);
      pend_r = std::move(lines_r);
    } else if (!intersects(pend_l, lines_l) && !intersects(pend_r, lines_r)) {
      out.push_back(std::move(*pending));
      pending = h;
      pend_l = std::move(lines_l);
      pend_r = std::move(lines_r);
    } else {
      pending = Hunk::merge(*pending, h);
      // The pending reach must grow with the merge, or the next hunk would be tested against the
      // earlier part alone.
      pend_l.insert(lines_l.begin(), lines_l.end());
      pend_r.insert(lines_r.begin(), lines_r.end());
    }
  }
  if (pending) out.push_back(std::move(*pending));
  return out;
}

}  // namespace structural_diff
