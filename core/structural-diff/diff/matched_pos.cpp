/*
 * Turns the change recorded for each syntax node into a flat list of match entries, one or more
 * per visible span. change_positions walks the tree and hands the spans of each atom or delimiter
 * to matched_pos_new, which emits unchanged or novel entries directly. Replaced comments and
 * strings go on to push_replaced, which splits both texts into words, diffs them through
 * slice_by_hash and maps the words back to line spans with LineIndex. Failures mean a broken
 * invariant, while a word diff that gives no result only leads to coarser output.
 */
#include "diff/matched_pos.h"

#include <algorithm>
#include <unordered_map>

#include "diff/seq_diff.h"
#include "syntax/text.h"

namespace structural_diff {
namespace {

// Drops at most one empty span at each end and keeps empty spans in the middle. A lone empty span
// leaves an empty list, so later code must not assume there is a front.
std::vector<LineSpan> retained_spans(const std::vector<LineSpan>& spans) {
  std::size_t lo = 0, hi = spans.size();
  if (hi > lo && spans[lo].is_empty()) ++lo;
  if (hi > lo && spans[hi - 1].is_empty()) --hi;
  return {spans.begin() + static_cast<std::ptrdiff_t>(lo), spans.begin() + static_cast<std::ptrdiff_t>(hi)};
}

void push_novel(const std::vector<LineSpan>& retained, MatchKind::Tag tag, TokenKind highlight,
                std::vector<MatchedPos>& out) {
  if (retained.size() == 1 && retained[0].is_empty()) return;
  for (const LineSpan& s : retained) out.push_back({MatchKind{tag, highlight, {}, {}}, s});
}

// Byte offsets of line starts; turns byte ranges of a text into per-line spans.
class LineIndex {
 public:
  // starts_ always begins with 0, even for empty text, so line_of finds a line for every offset.
  explicit LineIndex(std::string_view text) : size_(text.size()) {
    starts_.push_back(0);
    for (std::size_t i = 0; i < text.size(); ++i)
      if (text[i] == '\n') starts_.push_back(i + 1);
  }

  // Spans of [start, end): the first line sits on the base span (columns shifted by its start),
  // later lines k sit on base line + k with their own columns.
  std::vector<LineSpan> spans(std::size_t start, std::size_t end, const LineSpan& base) const {
    // A range ends with its last character: a word that is a line feed stays on its own line.
    const std::size_t first = line_of(start), last = end > start ? line_of(end - 1) : first;
    std::vector<LineSpan> out;
    for (std::size_t line = first; line <= last; ++line) {
      const std::size_t ls = starts_[line];
      // The last line has no following start, so one past the text is used; a range ending at the
      // end of the text then still counts as inside that line.
      const std::size_t le = line + 1 < starts_.size() ? starts_[line + 1] : size_ + 1;
      const std::size_t sc = ls > start ? 0 : start - ls;
      const std::size_t ec = end < le ? end - ls : le - ls;
      LineSpan s{static_cast<uint32_t>(line), static_cast<uint32_t>(sc), static_cast<uint32_t>(ec)};
      if (line == 0) {
        s.line = base.line;
        s.start_col += base.start_col;
        s.end_col += base.start_col;
      } else {
        s.line = base.line + static_cast<uint32_t>(line);
      }
      out.push_back(s);
    }
    return out;
  }

 private:
  std::size_t line_of(std::size_t offset) const {
    auto it = std::upper_bound(starts_.begin(), starts_.end(), offset);
    return static_cast<std::size_t>(it - starts_.begin()) - 1;
  }
  std::vector<std::size_t> starts_;
  std::size_t size_;
};

// Reads change.self, so push_replaced checks that pointer first.
TokenKind replaced_highlight(const NodeChange& change) {
  if (change.kind == NodeChange::ReplacedComment) return TokenKind::of_atom(AtomKind::comment());
  if (change.self->kind == AtomKind::string(StringFlavour::Text))
    return TokenKind::of_atom(AtomKind::string(StringFlavour::Text));
  return TokenKind::of_atom(AtomKind::string(StringFlavour::StringLiteral));
}

// Marks single words when the two texts are similar enough, and otherwise the whole atom as novel.
// The word lists cover their texts without gaps, so adding up word sizes gives exact byte offsets
// on both sides.
Result<> push_replaced(const NodeChange& change, const std::vector<LineSpan>& retained, std::vector<MatchedPos>& out,
                       const Deadline* deadline) {
  if (!change.self || !change.opposite || change.self->is_list || change.opposite->is_list)
    return invariant_failed("internal error: entered unreachable code");
  const TokenKind highlight = replaced_highlight(change);
  const std::string_view self_text = change.self->content;
  const std::string_view opp_text = change.opposite->content;

  const auto self_words = split_words_and_numbers(self_text);
  const auto opp_words = split_words_and_numbers(opp_text);
  const auto items = slice_by_hash(self_words, opp_words, deadline);

  bool word_level = false;
  // The front() calls on both span lists below depend on these checks. A missing word diff also
  // falls back to marking the whole atom.
  if (items && !retained.empty() && !change.opposite->position.empty()) {
    int32_t common = 0, changed = 0;
    for (const SliceItem& it : *items) {
      if (it.kind == SliceItem::Both) {
        // Single spaces match almost anywhere, so they do not count as evidence that the texts are
        // alike.
        if (it.left != " ") ++common;
      } else {
        ++changed;
      }
    }
    // With 3 common words, up to 6 changed ones still give word marks; a seventh makes 6 < 7 and
    // the whole atom is novel. Two common words are never enough.
    word_level = common >= 3 && 2 * common >= changed;
  }
  if (!word_level) {
    push_novel(retained, MatchKind::Novel, highlight, out);
    return ostrel::success();
  }

  const LineIndex self_index(self_text), opp_index(opp_text);
  const LineSpan self_base = retained.front();
  const LineSpan opp_base = change.opposite->position.front();
  std::size_t self_off = 0, opp_off = 0;
  for (const SliceItem& it : *items) {
    switch (it.kind) {
      case SliceItem::LeftOnly:
        // Whitespace gets no mark of its own, but the offset below must still move past it.
        if (!is_all_whitespace(it.left)) {
          const LineSpan pos = self_index.spans(self_off, self_off + it.left.size(), self_base).front();
          out.push_back({MatchKind{MatchKind::NovelWord, highlight, {}, {}}, pos});
        }
        self_off += it.left.size();
        break;
      case SliceItem::Both: {
        // A word is either a run without line feeds or a single character, so it has exactly one
        // span and front() covers it.
        const LineSpan pos = self_index.spans(self_off, self_off + it.left.size(), self_base).front();
        auto opposite = opp_index.spans(opp_off, opp_off + it.right.size(), opp_base);
        out.push_back({MatchKind{MatchKind::UnchangedPartOfNovelItem, highlight, {pos}, std::move(opposite)}, pos});
        self_off += it.left.size();
        opp_off += it.right.size();
        break;
      }
      // Words found only in the opposite text produce no entry here; they just keep its offset in
      // step.
      case SliceItem::RightOnly: opp_off += it.right.size(); break;
    }
  }
  return ostrel::success();
}

// Emits the opening delimiter, then the children, then the closing one, so entries follow source
// order. It recurses once per nesting level and stops at the first error; a node without a
// recorded change is one.
Result<> walk_positions(const std::vector<Syntax*>& nodes, const ChangeMap& map, std::vector<MatchedPos>& out,
                        bool& any_unchanged, const Deadline* deadline) {
  for (const Syntax* n : nodes) {
    const auto change = map.get(n);
    if (!change) return invariant_failed("Should have changes set in all nodes: " + dbg_node(*n));
    if (change->kind == NodeChange::Unchanged) any_unchanged = true;
    if (n->is_atom()) {
      if (auto r = matched_pos_new(*change, TokenKind::of_atom(n->kind), n->position, false, out, deadline); !r)
        return r;
    } else {
      if (auto r = matched_pos_new(*change, TokenKind::delimiter(), n->open_position, false, out, deadline); !r)
        return r;
      if (auto r = walk_positions(n->children, map, out, any_unchanged, deadline); !r) return r;
      if (auto r = matched_pos_new(*change, TokenKind::delimiter(), n->close_position, true, out, deadline); !r)
        return r;
    }
  }
  return ostrel::success();
}

const char* tag_name(MatchKind::Tag t) {
  switch (t) {
    case MatchKind::UnchangedToken: return "UnchangedToken";
    case MatchKind::Novel: return "Novel";
    case MatchKind::UnchangedPartOfNovelItem: return "UnchangedPartOfNovelItem";
    case MatchKind::NovelWord: return "NovelWord";
    case MatchKind::Ignored: return "Ignored";
  }
  return "?";
}

}  // namespace

std::string dbg_matched_pos(const MatchedPos& mp) {
  return std::string("MatchedPos { kind: ") + tag_name(mp.kind.tag) + ", pos: " + dbg_pos({mp.pos}) + " }";
}

Result<> matched_pos_new(const NodeChange& change, TokenKind highlight, const std::vector<LineSpan>& spans,
                         bool is_close, std::vector<MatchedPos>& out, const Deadline* deadline) {
  const std::vector<LineSpan> retained = retained_spans(spans);
  switch (change.kind) {
    case NodeChange::Unchanged: {
      const Syntax* opp = change.opposite;
      const std::vector<LineSpan>& opp_spans =
          opp->is_atom() ? opp->position : (is_close ? opp->close_position : opp->open_position);
      // Each span's entry carries the full span lists of both sides, so opposite_positions can
      // align lines from any one of them. The repeats vanish in its sets.
      for (const LineSpan& s : retained)
        out.push_back({MatchKind{MatchKind::UnchangedToken, highlight, retained, opp_spans}, s});
      break;
    }
    case NodeChange::Novel: push_novel(retained, MatchKind::Novel, highlight, out); break;
    case NodeChange::ReplacedComment:
    case NodeChange::ReplacedString: return push_replaced(change, retained, out, deadline);
  }
  return ostrel::success();
}

Result<std::vector<MatchedPos>> change_positions(const std::vector<Syntax*>& nodes, const ChangeMap& map,
                                                 const Deadline* deadline) {
  std::vector<MatchedPos> out;
  bool any_unchanged = false;
  if (auto r = walk_positions(nodes, map, out, any_unchanged, deadline); !r) return std::move(r).error();
  if (!any_unchanged) {
    const LineSpan zero{0, 0, 0};
    MatchedPos first{MatchKind{MatchKind::UnchangedToken, TokenKind::of_atom(AtomKind::normal()), {zero}, {zero}},
                     zero};
    out.insert(out.begin(), std::move(first));
  }
  return out;
}

// Splits into runs of digits, runs of other word characters, and single characters for the rest.
// "foo12 bar" gives "foo", "12", " ", "bar". The pieces join up to the exact input and are views
// into it, so the text must outlive them.
std::vector<std::string_view> split_words_and_numbers(std::string_view text) {
  std::vector<std::string_view> out;
  auto is_word = [](char32_t c) { return c == '_' || is_alphanumeric(c); };
  auto is_digit = [](char32_t c) { return c >= '0' && c <= '9'; };
  bool open = false;
  std::size_t word_start = 0;
  char32_t run_first = 0;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t at = i;
    const char32_t c = decode_utf8(text, i);
    if (!open) {
      // A hyphen can open a word but not continue one: "-x" stays whole, "a-b" gives "a", "-",
      // "b", and "-5" gives "-", "5" because the hyphen counts as a non-digit.
      if (c == '-' || is_word(c)) {
        open = true;
        word_start = at;
        run_first = c;
      } else {
        out.push_back(text.substr(at, i - at));
      }
      continue;
    }
    if (is_word(c)) {
      if (is_digit(c) != is_digit(run_first)) {
        out.push_back(text.substr(word_start, at - word_start));
        word_start = at;
        run_first = c;
      }
      continue;
    }
    out.push_back(text.substr(word_start, at - word_start));
    open = false;
    out.push_back(text.substr(at, i - at));
  }
  if (open) out.push_back(text.substr(word_start));
  return out;
}

// Empty text counts as whitespace.
bool is_all_whitespace(std::string_view text) {
  for (std::size_t i = 0; i < text.size();)
    if (!is_unicode_whitespace(decode_utf8(text, i))) return false;
  return true;
}

// Gives each distinct word a number shared by both sides, so the sequence diff compares integers
// while equality stays exact. Left {a, b} and right {b, c} become 0, 1 and 1, 2. The operations
// are then turned back into words by index, and a missing diff result is passed on as nullopt.
std::optional<std::vector<SliceItem>> slice_by_hash(const std::vector<std::string_view>& left,
                                                    const std::vector<std::string_view>& right,
                                                    const Deadline* deadline) {
  std::unordered_map<std::string_view, uint32_t> numbers;
  auto number = [&](std::string_view s) {
    return numbers.try_emplace(s, static_cast<uint32_t>(numbers.size())).first->second;
  };
  std::vector<uint32_t> l, r;
  l.reserve(left.size());
  r.reserve(right.size());
  for (auto s : left) l.push_back(number(s));
  for (auto s : right) r.push_back(number(s));
  auto ops = seq_diff(l, r, deadline);
  if (!ops) return std::nullopt;
  std::vector<SliceItem> out;
  out.reserve(ops->size());
  for (const SeqOp& op : *ops) {
    switch (op.kind) {
      case SeqOp::LeftOnly: out.push_back({SliceItem::LeftOnly, left[op.left], {}}); break;
      case SeqOp::Both: out.push_back({SliceItem::Both, left[op.left], right[op.right]}); break;
      case SeqOp::RightOnly: out.push_back({SliceItem::RightOnly, {}, right[op.right]}); break;
    }
  }
  return out;
}

}  // namespace structural_diff
