/*
 * Turns two parsed trees into rendered hunks. diff_syntax drives the work: the pre-pass and the
 * route search fill one ChangeMap, the sliders are then adjusted in it, and the finished map is
 * read twice, once for tokens per line and once for the positions that become hunks. render_hunk
 * joins the two results by line number and drains the token maps as it goes. The map must be final
 * before either reading starts. Running out of graph or time gives an empty optional, while a
 * broken invariant gives an error.
 */
#include "diff/structural.h"

#include <spdlog/spdlog.h>

#include "diff/graph.h"
#include "diff/matched_pos.h"
#include "diff/unchanged.h"
#include "ostrel/common/text.h"

namespace structural_diff {

namespace {

// The switch has no default, so the return after it covers a tag value outside the listed ones.
const char* token_type(AtomKind kind) {
  switch (kind.tag) {
    case AtomKind::Normal: return "text";
    case AtomKind::String: return "string";
    case AtomKind::Type: return "type";
    case AtomKind::Comment: return "comment";
    case AtomKind::Keyword: return "keyword";
    case AtomKind::TreeSitterError: return "error";
  }
  return "text";
}

// A delimiter with several spans puts its whole text on each of their lines; it is not split as
// atom content is.
void push_delimiter(const std::vector<LineSpan>& spans, const std::string& text, bool novel, TokenMap& tokens) {
  for (const LineSpan& s : spans) tokens[s.line].push_back({text, novel, "punctuation"});
}

}  // namespace

// Pushing the opener, then the children, then the closer keeps a line's tokens in tree order, so
// nothing is sorted later.
void precompute_tokens_by_line(const Syntax* node, const ChangeMap& map, TokenMap& tokens) {
  const auto change = map.get(node);
  if (node->is_atom()) {
    const uint32_t first = node->position.empty() ? 0 : node->position.front().line;
    const std::vector<std::string_view> parts = ostrel::split_at_newlines(node->content);
    const bool highlighted = change && change->kind != NodeChange::Unchanged;
    for (const LineSpan& s : node->position) {
      const uint32_t index = s.line > first ? s.line - first : 0;
      const std::string_view part = index < parts.size() ? parts[index] : std::string_view{};
      tokens[s.line].push_back({std::string(part), highlighted, token_type(node->kind)});
    }
    return;
  }
  // Delimiters are highlighted for Novel alone, while an atom is highlighted for any recorded
  // change other than Unchanged. A node with no record is not highlighted in either case.
  const bool novel = change && change->kind == NodeChange::Novel;
  push_delimiter(node->open_position, node->open_content, novel, tokens);
  for (const Syntax* c : node->children) precompute_tokens_by_line(c, map, tokens);
  push_delimiter(node->close_position, node->close_content, novel, tokens);
}

namespace {

std::string line_text(const std::vector<std::string_view>& lines, uint32_t index) {
  return index < lines.size() ? std::string(lines[index]) : std::string();
}

// Moves the tokens out and erases the entry, so a second request for the same line returns an
// empty list.
std::vector<SemanticToken> take_tokens(TokenMap& map, uint32_t line) {
  auto it = map.find(line);
  if (it == map.end()) return {};
  std::vector<SemanticToken> out = std::move(it->second);
  map.erase(it);
  return out;
}

}  // namespace

SemanticHunk render_hunk(const Hunk& hunk, const std::vector<std::string_view>& lhs_lines,
                         const std::vector<std::string_view>& rhs_lines, TokenMap& lhs_tokens, TokenMap& rhs_tokens) {
  SemanticHunk out;
  // Starts are 1-based and each count covers the pairs that have that side. The pairs (4,4),
  // (5,none), (none,5) give "@@ -5,2 +5,2 @@".
  uint32_t old_start = 0, new_start = 0, old_count = 0, new_count = 0;
  if (!hunk.lines.empty()) {
    if (hunk.lines.front().first) old_start = *hunk.lines.front().first + 1;
    if (hunk.lines.front().second) new_start = *hunk.lines.front().second + 1;
  }
  for (const auto& [l, r] : hunk.lines) {
    old_count += l ? 1 : 0;
    new_count += r ? 1 : 0;
  }
  out.header = "@@ -" + std::to_string(old_start) + "," + std::to_string(old_count) + " +" + std::to_string(new_start) +
               "," + std::to_string(new_count) + " @@";

  for (const auto& [l, r] : hunk.lines) {
    SemanticLine line;
    if (l && !r) {
      line.type = SemanticLine::Removed;
      line.old_line_no = *l + 1;
      line.content = line_text(lhs_lines, *l);
      line.tokens = take_tokens(lhs_tokens, *l);
    } else if (r && !l) {
      line.type = SemanticLine::Added;
      line.new_line_no = *r + 1;
      line.content = line_text(rhs_lines, *r);
      line.tokens = take_tokens(rhs_tokens, *r);
    } else if (l && r) {
      line.old_line_no = *l + 1;
      line.new_line_no = *r + 1;
      line.content = line_text(rhs_lines, *r);
      line.tokens = take_tokens(rhs_tokens, *r);
      // Taken before the line type is known; a context line drops these, as its two sides show the
      // same content.
      auto old_tokens = take_tokens(lhs_tokens, *l);
      // A line that only lost tokens (f(a, b) -> f(a)) is a change too, not context.
      if (hunk.novel_rhs.count(*r) || hunk.novel_lhs.count(*l)) {
        line.type = SemanticLine::Modified;
        line.old_content = line_text(lhs_lines, *l);
        line.old_tokens = std::move(old_tokens);
      } else {
        line.type = SemanticLine::Context;
      }
    } else {
      continue;
    }
    out.lines.push_back(std::move(line));
  }
  return out;
}

Result<std::optional<std::vector<SemanticHunk>>> diff_syntax(const std::vector<Syntax*>& lhs,
                                                             const std::vector<Syntax*>& rhs, std::string_view lhs_text,
                                                             std::string_view rhs_text,
                                                             NestedSliderPreference preference, std::size_t graph_limit,
                                                             const Deadline* deadline) {
  using Made = std::optional<std::vector<SemanticHunk>>;
  ChangeMap map;
  auto sections = mark_unchanged(lhs, rhs, map, deadline);
  if (!sections) return std::move(sections).error();
  for (const Section& section : *sections) {
    init_next_prev(section.lhs);
    init_next_prev(section.rhs);
    // A section may have nodes on one side alone; the empty side goes to the search as null.
    const Syntax* l = section.lhs.empty() ? nullptr : section.lhs.front();
    const Syntax* r = section.rhs.empty() ? nullptr : section.rhs.front();
    const auto searched = mark_syntax(l, r, map, graph_limit, deadline);
    if (!searched) return searched.error();
    // An empty optional is a success without a result. It differs from an engaged empty vector,
    // which means that no hunks were found.
    if (*searched != SearchResult::Ok) return Made();
  }
  // Must run before tokens and positions are read, or the highlighting would show the runs where
  // they stood before the move.
  if (auto done = fix_all_sliders(preference, lhs, map); !done) return std::move(done).error();
  if (auto done = fix_all_sliders(preference, rhs, map); !done) return std::move(done).error();

  TokenMap lhs_tokens, rhs_tokens;
  for (const Syntax* n : lhs) precompute_tokens_by_line(n, map, lhs_tokens);
  for (const Syntax* n : rhs) precompute_tokens_by_line(n, map, rhs_tokens);

  const auto lhs_pos = change_positions(lhs, map, deadline);
  if (!lhs_pos) return lhs_pos.error();
  const auto rhs_pos = change_positions(rhs, map, deadline);
  if (!rhs_pos) return rhs_pos.error();
  const OppositeMap lhs_opp = opposite_positions(*lhs_pos);
  const OppositeMap rhs_opp = opposite_positions(*rhs_pos);
  // The last look at the deadline: hunk building, merging and rendering below are not given it.
  if (deadline_passed(deadline)) return Made();
  const auto hunks = matched_pos_to_hunks(*lhs_pos, *rhs_pos);
  if (!hunks) return hunks.error();

  // These are views into the input texts; render_hunk copies what it keeps, so the result does not
  // depend on them.
  const std::vector<std::string_view> lhs_lines = ostrel::split_at_newlines(lhs_text);
  const std::vector<std::string_view> rhs_lines = ostrel::split_at_newlines(rhs_text);
  const std::vector<Hunk> merged = merge_adjacent(*hunks, lhs_opp, rhs_opp, static_cast<uint32_t>(lhs_lines.size()),
                                                  static_cast<uint32_t>(rhs_lines.size()), kContextLines);

  std::vector<SemanticHunk> out;
  out.reserve(merged.size());
  for (const Hunk& h : merged) out.push_back(render_hunk(h, lhs_lines, rhs_lines, lhs_tokens, rhs_tokens));
  return Made(std::move(out));
}

}  // namespace structural_diff
