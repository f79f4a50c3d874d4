/*
 * Turns short snippets into syntax trees and offers the helpers the diff tests share. A small
 * recursive parser walks the text once, creating atoms and lists in an arena with their line
 * spans; toy_pair does this for both sides and then numbers the nodes, which must happen before
 * the trees are compared. The other helpers look up nodes, run the diff and turn results into
 * short text. Broken input or a failed lookup throws, so tests can use the returned nodes without
 * checking for null.
 */
#include "diff_test_util.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <set>
#include <stdexcept>

namespace structural_diff::test {
namespace {

// Works on a view of the text, which must outlive the object, and serves for one parse, since the
// read position only moves forward.
class Toy {
 public:
  // Records the offset at which each line begins, so that "x\n(y)" gives 0 and 2. The leading 0
  // ensures that every offset belongs to some line.
  Toy(SyntaxArena& arena, std::string_view text) : arena_(arena), text_(text) {
    starts_.push_back(0);
    for (std::size_t i = 0; i < text.size(); ++i)
      if (text[i] == '\n') starts_.push_back(i + 1);
  }

  std::vector<Syntax*> parse_all() {
    // A zero closer means top level: the sequence ends with the text, and any closing bracket
    // found there is an error.
    std::vector<Syntax*> out = parse_seq('\0');
    return out;
  }

 private:
  // Spans of [start, end) of the text, one per line.
  std::vector<LineSpan> spans(std::size_t start, std::size_t end) const {
    std::vector<LineSpan> out;
    uint32_t line = line_of(start);
    std::size_t line_start = start - col_of(start);
    std::size_t pos = start;
    for (;;) {
      std::size_t nl = text_.find('\n', pos);
      std::size_t seg_end = (nl == std::string_view::npos || nl >= end) ? end : nl;
      out.push_back({line, static_cast<uint32_t>(pos - line_start), static_cast<uint32_t>(seg_end - line_start)});
      if (seg_end == end) break;
      ++line;
      line_start = nl + 1;
      pos = line_start;
    }
    return out;
  }
  uint32_t line_of(std::size_t off) const {
    return static_cast<uint32_t>(std::upper_bound(starts_.begin(), starts_.end(), off) - starts_.begin() - 1);
  }
  std::size_t col_of(std::size_t off) const { return off - starts_[line_of(off)]; }

  static char closing(char open) { return open == '(' ? ')' : open == '[' ? ']' : '}'; }

  // Reads siblings until the wanted closer and returns with the position still on it; the caller
  // steps over it and records its span.
  std::vector<Syntax*> parse_seq(char close) {
    std::vector<Syntax*> out;
    while (i_ < text_.size()) {
      const char c = text_[i_];
      // The cast matters because isspace is undefined for negative values, which bytes above 127
      // become where char is signed.
      if (std::isspace(static_cast<unsigned char>(c))) {
        ++i_;
        continue;
      }
      // Must come before the next check, which would otherwise reject the proper end of every
      // list.
      if (close && c == close) return out;
      if (c == ')' || c == ']' || c == '}') throw std::runtime_error("toy: unbalanced");
      const std::size_t start = i_;
      if (c == '(' || c == '[' || c == '{') {
        ++i_;
        auto children = parse_seq(closing(c));
        if (i_ >= text_.size()) throw std::runtime_error("toy: unclosed");
        const std::size_t close_at = i_++;
        out.push_back(new_list(arena_, std::string(1, c), spans(start, start + 1), std::move(children),
                               std::string(1, closing(c)), spans(close_at, close_at + 1)));
      } else if (text_.substr(i_, 2) == "//") {
        while (i_ < text_.size() && text_[i_] != '\n') ++i_;
        out.push_back(atom(start, AtomKind::comment()));
      } else if (text_.substr(i_, 2) == "/*") {
        // The search starts after the opening mark, so its star cannot also serve as the closing
        // one. A comment that is never closed runs to the end of the text.
        const std::size_t e = text_.find("*/", i_ + 2);
        i_ = e == std::string_view::npos ? text_.size() : e + 2;
        out.push_back(atom(start, AtomKind::comment()));
      } else if (c == '"' || c == '\'') {
        ++i_;
        while (i_ < text_.size() && text_[i_] != c) i_ += text_[i_] == '\\' ? 2 : 1;
        // Steps over the closing quote. An escape moves two places and may pass the end, as may a
        // missing quote, so the position is pulled back to the text size.
        i_ = std::min(i_ + 1, text_.size());
        out.push_back(atom(start, AtomKind::string(c == '"' ? StringFlavour::StringLiteral : StringFlavour::Text)));
      } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
        // A dot continues a word but cannot start one, so "1.5" and "a.b" are one atom each.
        while (i_ < text_.size() &&
               (std::isalnum(static_cast<unsigned char>(text_[i_])) || text_[i_] == '_' || text_[i_] == '.'))
          ++i_;
        static const std::set<std::string_view> keywords = {"if",    "else", "return", "int",  "void",  "def", "for",
                                                            "while", "true", "false",  "null", "const", "let"};
        out.push_back(
            atom(start, keywords.count(text_.substr(start, i_ - start)) ? AtomKind::keyword() : AtomKind::normal()));
      } else {
        // Any other character is an atom by itself, so "+=" gives two.
        ++i_;
        out.push_back(atom(start, AtomKind::normal()));
      }
    }
    if (close) throw std::runtime_error("toy: unclosed");
    return out;
  }

  // The atom ends at the current read position, so callers must advance past it first.
  Syntax* atom(std::size_t start, AtomKind kind) {
    return new_atom(arena_, spans(start, i_), text_.substr(start, i_ - start), kind);
  }

  SyntaxArena& arena_;
  std::string_view text_;
  std::size_t i_ = 0;
  std::vector<std::size_t> starts_;
};

// Visits a node before its children. When f returns true, only the current list of siblings is cut
// short; the levels above go on with their own siblings, so f must cope with further calls.
void preorder(const std::vector<Syntax*>& nodes, const std::function<bool(Syntax*)>& f) {
  for (Syntax* n : nodes) {
    if (f(n)) return;
    if (n->is_list) preorder(n->children, f);
  }
}

}  // namespace

std::vector<Syntax*> toy_parse(SyntaxArena& arena, std::string_view text) { return Toy(arena, text).parse_all(); }

std::unique_ptr<ToyTrees> toy_pair(std::string_view lhs, std::string_view rhs) {
  auto t = std::make_unique<ToyTrees>();
  // The texts are copied first and the copies parsed, so trees and stored texts stay together for
  // as long as the pair lives.
  t->lhs_text = lhs;
  t->rhs_text = rhs;
  t->lhs = toy_parse(t->arena, t->lhs_text);
  t->rhs = toy_parse(t->arena, t->rhs_text);
  if (auto numbered = init_all_info(t->lhs, t->rhs); !numbered)
    throw std::runtime_error("toy: " + numbered.error().message);
  return t;
}

Syntax* find(const std::vector<Syntax*>& roots, std::string_view text, int nth) {
  Syntax* found = nullptr;
  int seen = 0;
  preorder(roots, [&](Syntax* n) {
    const std::string& t = n->is_list ? n->open_content : n->content;
    // The counter moves only on a text match, so nth 1 is the second match. Once it has passed nth
    // no later node can replace the one found, even though the walk may go on.
    if (t == text && seen++ == nth) {
      found = n;
      return true;
    }
    return false;
  });
  if (!found) throw std::runtime_error("toy: no node " + std::string(text));
  return found;
}

std::string render(const std::vector<SemanticHunk>& hunks) {
  std::string out;
  for (const SemanticHunk& h : hunks) {
    out += h.header + "\n";
    for (const SemanticLine& l : h.lines) {
      const char type = l.type == SemanticLine::Context   ? 'C'
                        : l.type == SemanticLine::Added   ? 'A'
                        : l.type == SemanticLine::Removed ? 'R'
                                                          : 'M';
      // Line number 0 stands for a side without a line and prints as "-".
      out += (l.old_line_no ? std::to_string(l.old_line_no) : "-") + " " +
             (l.new_line_no ? std::to_string(l.new_line_no) : "-") + " " + type + " " + l.content + "\n";
    }
  }
  return out;
}

std::optional<std::vector<SemanticHunk>> toy_diff(std::string_view lhs, std::string_view rhs,
                                                  NestedSliderPreference pref, std::size_t graph_limit,
                                                  const Deadline* deadline) {
  auto t = toy_pair(lhs, rhs);
  auto made = diff_syntax(t->lhs, t->rhs, t->lhs_text, t->rhs_text, pref, graph_limit, deadline);
  // Two outcomes are kept apart: an error throws, while a diff that stopped at a limit comes back
  // as an empty optional.
  if (!made) throw std::runtime_error("toy: " + made.error().message);
  return std::move(made).value();
}

std::string change_name(const ChangeMap& map, const Syntax* node) {
  const auto c = map.get(node);
  // Tells a node that was never entered in the map from one marked Novel.
  if (!c) return "-";
  switch (c->kind) {
    case NodeChange::Unchanged: return "Unchanged";
    case NodeChange::Novel: return "Novel";
    case NodeChange::ReplacedComment: return "ReplacedComment";
    case NodeChange::ReplacedString: return "ReplacedString";
  }
  return "?";
}

}  // namespace structural_diff::test
