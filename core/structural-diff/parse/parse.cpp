/*
 * Parses source text with tree-sitter and converts the trees into the atoms and lists that the
 * diff compares. to_tree_with_limit() checks the sizes and parses both sides;
 * to_syntax_with_limit() then converts each tree, numbers the nodes of both and checks the error
 * total. Within to_syntax(), highlight queries first sort nodes into sets by id, embedded
 * languages are parsed into regions of their own, and Converter finally walks the tree using both.
 * Node ids belong to their tree, so each tree must stay alive while its highlights are in use.
 */
#include "parse/parse.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

#include "parse/delimiters.h"
#include "parse/line_index.h"
#include "parse/query_predicates.h"
#include "parse/runtime_fault.h"
#include "syntax/error.h"
#include "syntax/text.h"

namespace structural_diff {

namespace {

struct ParserDeleter {
  void operator()(TSParser* p) const { ts_parser_delete(p); }
};
using ParserPtr = std::unique_ptr<TSParser, ParserDeleter>;

struct QueryCursorDeleter {
  void operator()(TSQueryCursor* c) const { ts_query_cursor_delete(c); }
};
using QueryCursorPtr = std::unique_ptr<TSQueryCursor, QueryCursorDeleter>;

// Owns the heap memory behind a TSTreeCursor. Copying is disabled because two copies would free
// the same memory; reusing one cursor also avoids an allocation for every node visited.
class TreeCursor {
 public:
  explicit TreeCursor(TSNode node) : cursor_(ts_tree_cursor_new(node)) {}
  ~TreeCursor() { ts_tree_cursor_delete(&cursor_); }
  TreeCursor(const TreeCursor&) = delete;
  TreeCursor& operator=(const TreeCursor&) = delete;

  // The node's children, named and anonymous, in order.
  void children(TSNode node, std::vector<TSNode>& out) {
    // Cleared before the early return, so a childless node leaves an empty vector and no children
    // from an earlier call.
    out.clear();
    ts_tree_cursor_reset(&cursor_, node);
    if (!ts_tree_cursor_goto_first_child(&cursor_)) return;
    do { out.push_back(ts_tree_cursor_current_node(&cursor_)); } while (ts_tree_cursor_goto_next_sibling(&cursor_));
  }

 private:
  TSTreeCursor cursor_;
};

enum class CaptureClass { None, Comment, Keyword, String, Type };

bool has_prefix(std::string_view name, std::string_view prefix) { return name.starts_with(prefix); }

// Exact names and dotted prefixes are both tested, so "string.special" counts as String but
// "strings" does not. The order matters only where groups overlap: names starting with
// "keyword.type." are kept out of Keyword so that they can reach the Type test.
CaptureClass classify_capture(std::string_view n) {
  if (n == "comment" || has_prefix(n, "comment.")) return CaptureClass::Comment;
  if ((n == "keyword" || (has_prefix(n, "keyword.") && !has_prefix(n, "keyword.type."))) || n == "repeat" ||
      n == "boolean" || n == "include" || n == "conditional" || n == "constant" || has_prefix(n, "constant.") ||
      n == "exception" || n == "operator") {
    return CaptureClass::Keyword;
  }
  if (n == "string" || has_prefix(n, "string.") || n == "character" || has_prefix(n, "character.")) {
    return CaptureClass::String;
  }
  if (n == "type" || has_prefix(n, "type.") || has_prefix(n, "storage.type.") || has_prefix(n, "keyword.type.") ||
      n == "tag" || n == "label" || n == "constructor") {
    return CaptureClass::Type;
  }
  return CaptureClass::None;
}

// Trims Unicode white space at both ends.
std::string_view trim(std::string_view text) {
  text = trim_start(text);
  std::size_t end = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const char32_t c = decode_utf8(text, i);
    // The index has already moved past the character, so end lands just after the last one that is
    // not white space. For "a b " it ends at 3, which keeps the inner space; for blank text it
    // stays 0.
    if (!is_unicode_whitespace(c)) end = i;
  }
  return text.substr(0, end);
}

bool only_white_space(std::string_view text) { return trim_start(text).empty(); }

// Which node kinds of one grammar are atoms, by symbol (a node's kind name is its symbol's
// name, so the check is the same as comparing names).
std::vector<char> atom_symbols(const TreeSitterConfig& config) {
  const uint32_t count = ts_language_symbol_count(config.language);
  std::vector<char> out(count, 0);
  // Several symbols of a grammar can carry the same name, so the loop visits all of them and does
  // not stop at the first match.
  for (uint32_t s = 0; s < count; ++s) {
    const char* name = ts_language_symbol_name(config.language, static_cast<TSSymbol>(s));
    if (name != nullptr && config.atom_nodes.contains(name)) out[s] = 1;
  }
  return out;
}

// What convert() needs to know about the tree it is currently in. The pointers do not own
// anything; the configuration and highlights must outlive the conversion that uses them.
struct Context {
  const TreeSitterConfig* config;
  const HighlightedNodeIds* highlights;
  std::vector<char> atoms;
};

// An embedded piece of another language, parsed separately. It owns its tree because the highlight
// sets hold ids of that tree's nodes.
struct NestedRegion {
  std::shared_ptr<const TreeSitterConfig> config;  // shared by the regions of one language
  TreePtr tree;
  HighlightedNodeIds highlights;
};

class Converter {
 public:
  Converter(std::string_view src, SyntaxArena& arena, TSNode root)
      : src_(src), arena_(arena), lines_(src), cursor_(root) {}

  std::size_t errors = 0;
  // Set once a node lies deeper than kMaxParseDepth; every convert() then unwinds with nothing.
  bool depth_exceeded = false;
  // Keyed by the id of the outer node that a region replaces. to_syntax() fills it before the
  // first convert() call.
  std::unordered_map<const void*, NestedRegion> nested;

  // Converts one node and, through list(), its descendants. An empty result means either a dropped
  // newline token or an exceeded depth, so callers check depth_exceeded to tell them apart.
  std::optional<Syntax*> convert(TSNode node, const Context& ctx, bool use_nested, uint32_t depth) {
    if (depth > kMaxParseDepth) depth_exceeded = true;
    if (depth_exceeded) return std::nullopt;
    if (use_nested) {
      const auto it = nested.find(node.id);
      if (it != nested.end()) {
        NestedRegion& region = it->second;
        // The nested tree has its own grammar and ids, so it needs its own atom table and
        // highlights. Passing false for use_nested keeps the lookup to the outer tree: regions do
        // not nest further.
        const Context sub{region.config.get(), &region.highlights, atom_symbols(*region.config)};
        return convert(ts_tree_root_node(region.tree.get()), sub, false, depth + 1);
      }
    }
    const bool is_error = ts_node_is_error(node);
    if (is_error) ++errors;
    const TSSymbol symbol = ts_node_symbol(node);
    // The bounds test is needed because tree-sitter gives error nodes a reserved symbol number far
    // beyond the grammar's symbol count.
    const bool atom_kind = symbol < ctx.atoms.size() && ctx.atoms[symbol] != 0;
    // A node highlighted as a comment is kept whole even if the grammar gives it children.
    // Keyword, string and type highlights do not have this effect; they only set the kind of a
    // node that is an atom anyway.
    if (atom_kind || ctx.highlights->comment_ids.contains(node.id) || ts_node_child_count(node) == 0) {
      return atom(node, ctx, is_error);
    }
    return list(node, ctx, use_nested, depth);
  }

 private:
  std::optional<Syntax*> atom(TSNode node, const Context& ctx, bool is_error) {
    const std::string_view type = ts_node_type(node);
    if (type == "\n") return std::nullopt;
    const uint32_t start = ts_node_start_byte(node);
    const uint32_t end = ts_node_end_byte(node);
    std::string_view content = node_text(node, src_);
    // Only the content loses its outer white space. The spans still come from the node's own byte
    // range.
    if (type == "jsx_text") content = trim(content);

    AtomKind kind = AtomKind::normal();
    const HighlightedNodeIds& hl = *ctx.highlights;
    // The first matching test wins, since one node can be in several highlight sets. A node
    // captured both as keyword and as type becomes a keyword, and an error node stays an error
    // whatever the query says.
    if (is_error) kind = AtomKind::error();
    else if (ts_node_is_extra(node)) kind = AtomKind::comment();
    else if (type == "comment") kind = AtomKind::comment();
    else if (hl.comment_ids.contains(node.id)) kind = AtomKind::comment();
    else if (hl.keyword_ids.contains(node.id)) kind = AtomKind::keyword();
    else if (hl.string_ids.contains(node.id)) kind = AtomKind::string(StringFlavour::StringLiteral);
    else if (hl.type_ids.contains(node.id)) kind = AtomKind::type();
    else if (type == "CharData" || type == "text") kind = AtomKind::string(StringFlavour::Text);
    return new_atom(arena_, lines_.spans(start, end), content, kind);
  }

  std::optional<Syntax*> list(TSNode node, const Context& ctx, bool use_nested, uint32_t depth) {
    std::vector<TSNode> kids;
    cursor_.children(node, kids);
    const std::size_t n = kids.size();

    // A child is a token when it has at most one child and is not an extra.
    std::vector<std::optional<std::string_view>> tokens(n);
    // Children that are not tokens keep an empty slot, so tokens[i] always belongs to kids[i] and
    // the indices from find_delimiters() can be used on kids directly.
    for (std::size_t i = 0; i < n; ++i) {
      if (ts_node_child_count(kids[i]) <= 1 && !ts_node_is_extra(kids[i])) { tokens[i] = node_text(kids[i], src_); }
    }

    const auto delims = find_delimiters(tokens, ctx.config->delimiter_tokens);

    const uint32_t node_start = ts_node_start_byte(node);
    const uint32_t node_end = ts_node_end_byte(node);
    // Converts the half-open range [from, to), leaving out children that yield nothing and
    // stopping early once the depth limit is hit.
    auto convert_range = [&](std::size_t from, std::size_t to) {
      std::vector<Syntax*> out;
      for (std::size_t c = from; c < to && !depth_exceeded; ++c) {
        if (auto s = convert(kids[c], ctx, use_nested, depth + 1)) out.push_back(*s);
      }
      return out;
    };

    if (!delims) {
      // Without delimiters the list still needs an opening and a closing position, so it gets
      // empty texts with empty spans at the node's start and end.
      std::vector<Syntax*> children = convert_range(0, n);
      if (depth_exceeded) return std::nullopt;
      return new_list(arena_, "", {lines_.empty_span_at(node_start)}, std::move(children), "",
                      {lines_.empty_span_at(node_end)});
    }

    // Splits the children around the pair. For the children f ( a ) the indices are 1 and 3:
    // before holds f, inner holds a, and after is empty. The result is an outer list of f and the
    // delimited list.
    const auto [open_i, close_j] = *delims;
    std::vector<Syntax*> before = convert_range(0, open_i);
    std::vector<Syntax*> inner = convert_range(open_i + 1, close_j);
    std::vector<Syntax*> after = convert_range(close_j + 1, n);
    if (depth_exceeded) return std::nullopt;
    const TSNode open = kids[open_i];
    const TSNode close = kids[close_j];
    Syntax* delimited = new_list(
        arena_, node_text(open, src_), lines_.spans(ts_node_start_byte(open), ts_node_end_byte(open)), std::move(inner),
        node_text(close, src_), lines_.spans(ts_node_start_byte(close), ts_node_end_byte(close)));
    // Tested on the converted children, so a dropped newline token beside the brackets does not
    // cause an extra wrapping list.
    if (before.empty() && after.empty()) return delimited;

    std::vector<Syntax*> wrapped = std::move(before);
    wrapped.push_back(delimited);
    wrapped.insert(wrapped.end(), after.begin(), after.end());
    return new_list(arena_, "", {lines_.empty_span_at(node_start)}, std::move(wrapped), "",
                    {lines_.empty_span_at(node_end)});
  }

  std::string_view src_;
  SyntaxArena& arena_;
  LineIndex lines_;
  TreeCursor cursor_;
};

ParserPtr new_parser(const TSLanguage* language) {
  ParserPtr parser(ts_parser_new());
  // Refused only for a grammar built against another runtime version: a build fault.
  if (!ts_parser_set_language(parser.get(), language)) stop_on_runtime_fault("Incompatible tree-sitter version");
  return parser;
}

TreePtr parse_text(TSParser* parser, std::string_view src) {
  TSTree* tree = ts_parser_parse_string(parser, nullptr, src.data(), static_cast<uint32_t>(src.size()));
  // No tree comes only from a parser without a grammar or one halted by a callback; new_parser
  // always sets the grammar and this parse has no callback.
  if (tree == nullptr) stop_on_runtime_fault("tree-sitter returned no tree");
  return TreePtr(tree);
}

// Payload shared by read_text() and past_deadline(). tree-sitter keeps only a pointer to it, so it
// must live until the parse returns.
struct TextInput {
  std::string_view text;
  std::chrono::steady_clock::time_point deadline;
};

// Hands over everything from the requested byte in one chunk: for a text of 10 bytes, byte 4
// yields the remaining 6. A count of zero tells the parser that the input has ended.
const char* read_text(void* payload, uint32_t byte, TSPoint, uint32_t* bytes_read) {
  const auto* input = static_cast<const TextInput*>(payload);
  if (byte >= input->text.size()) {
    *bytes_read = 0;
    return "";
  }
  *bytes_read = static_cast<uint32_t>(input->text.size() - byte);
  return input->text.data() + byte;
}

// Returning true makes tree-sitter halt the parse, which then yields no tree.
bool past_deadline(TSParseState* state) {
  return std::chrono::steady_clock::now() >= static_cast<const TextInput*>(state->payload)->deadline;
}

// Whether the tree nests deeper than `cap`, found with an iterative walk that stops at the
// first node past it. Deep trees are refused before any query runs: query execution over
// trees tens of thousands of levels deep degrades badly.
bool deeper_than(TSNode root, uint32_t cap) {
  TSTreeCursor cursor = ts_tree_cursor_new(root);
  uint32_t depth = 0;
  bool exceeded = false;
  while (true) {
    if (ts_tree_cursor_goto_first_child(&cursor)) {
      // The root is at depth 0. With a cap of 1, a child passes but a grandchild raises the depth
      // to 2 and ends the walk.
      if (++depth > cap) {
        exceeded = true;
        break;
      }
      continue;
    }
    bool moved = false;
    // Climbs until some ancestor has a next sibling. Reaching depth 0 without one means the whole
    // tree has been visited. Both ways out of the outer loop lead to the single cursor deletion
    // below.
    while (!moved) {
      if (ts_tree_cursor_goto_next_sibling(&cursor)) {
        moved = true;
      } else if (depth > 0 && ts_tree_cursor_goto_parent(&cursor)) {
        --depth;
      } else {
        break;
      }
    }
    if (!moved) break;
  }
  ts_tree_cursor_delete(&cursor);
  return exceeded;
}

}  // namespace

// The meaning of count depends on the kind: the larger text size, the number of errors, the depth
// cap, or 0 for the time limit.
std::string ParseFailure::debug() const {
  const char* name = kind == ExceededByteLimit         ? "ExceededByteLimit"
                     : kind == ExceededParseErrorLimit ? "ExceededParseErrorLimit"
                     : kind == ExceededDepthLimit      ? "ExceededDepthLimit"
                                                       : "ExceededTimeLimit";
  return std::string(name) + "(" + std::to_string(count) + ")";
}

TreePtr to_tree(std::string_view src, const TreeSitterConfig& config) {
  ParserPtr parser = new_parser(config.language);
  return parse_text(parser.get(), src);
}

// Unlike the overload without a deadline, this one returns a null tree when time runs out, so the
// caller must test the result.
TreePtr to_tree(std::string_view src, const TreeSitterConfig& config, std::chrono::steady_clock::time_point deadline) {
  ParserPtr parser = new_parser(config.language);
  TextInput text{src, deadline};
  const TSInput input{&text, read_text, TSInputEncodingUTF8, nullptr};
  const TSParseOptions options{&text, past_deadline};
  return TreePtr(ts_parser_parse_with_options(parser.get(), nullptr, input, options));
}

std::variant<TreePair, ParseFailure> to_tree_with_limit(const ParseOptions& options, const TreeSitterConfig& config,
                                                        std::string_view lhs_src, std::string_view rhs_src) {
  if (lhs_src.size() > options.byte_limit || rhs_src.size() > options.byte_limit) {
    // A text exactly at the limit is accepted. The larger size is reported: with a limit of 100
    // and texts of 40 and 250 bytes the count is 250.
    return ParseFailure{ParseFailure::ExceededByteLimit, std::max(lhs_src.size(), rhs_src.size())};
  }
  TreePair pair;
  if (options.deadline) {
    // The deadline is one point in time for both sides, so whatever the left text uses up is no
    // longer available to the right.
    const ParseFailure late{ParseFailure::ExceededTimeLimit, 0};
    pair.lhs = to_tree(lhs_src, config, *options.deadline);
    if (!pair.lhs) return late;
    pair.rhs = to_tree(rhs_src, config, *options.deadline);
    if (!pair.rhs) return late;
    return pair;
  }
  pair.lhs = to_tree(lhs_src, config);
  pair.rhs = to_tree(rhs_src, config);
  return pair;
}

HighlightedNodeIds tree_highlights(const TSTree& tree, std::string_view src, const TreeSitterConfig& config) {
  HighlightedNodeIds ids;
  const TSQuery* query = config.highlight_query.get();
  // Covers the patternless query of Common Lisp: all sets stay empty and atoms are told apart by
  // node kind alone.
  if (query == nullptr || ts_query_pattern_count(query) == 0) return ids;

  const uint32_t capture_count = ts_query_capture_count(query);
  // Capture names are classified once per query, so each match needs only an index lookup and no
  // string comparison.
  std::vector<CaptureClass> classes(capture_count);
  for (uint32_t c = 0; c < capture_count; ++c) {
    uint32_t len = 0;
    const char* name = ts_query_capture_name_for_id(query, c, &len);
    classes[c] = classify_capture(std::string_view(name, len));
  }
  const QueryPredicates predicates(query);

  QueryCursorPtr cursor(ts_query_cursor_new());
  ts_query_cursor_exec(cursor.get(), query, ts_tree_root_node(&tree));
  TSQueryMatch match;
  while (ts_query_cursor_next_match(cursor.get(), &match)) {
    // The tree-sitter C library returns matches without evaluating text predicates such as #eq?,
    // so they have to be applied here against the source.
    if (!predicates.satisfied(match, src)) continue;
    for (uint16_t i = 0; i < match.capture_count; ++i) {
      const TSQueryCapture& capture = match.captures[i];
      switch (classes[capture.index]) {
        case CaptureClass::Comment: ids.comment_ids.insert(capture.node.id); break;
        case CaptureClass::Keyword: ids.keyword_ids.insert(capture.node.id); break;
        case CaptureClass::String: ids.string_ids.insert(capture.node.id); break;
        case CaptureClass::Type: ids.type_ids.insert(capture.node.id); break;
        case CaptureClass::None: break;
      }
    }
  }
  return ids;
}

std::variant<ToSyntaxResult, ParseFailure> to_syntax(const TSTree& tree, std::string_view src, SyntaxArena& arena,
                                                     const TreeSitterConfig& config) {
  ToSyntaxResult result;
  if (only_white_space(src)) return result;
  const ParseFailure too_deep{ParseFailure::ExceededDepthLimit, kMaxParseDepth};
  if (deeper_than(ts_tree_root_node(&tree), kMaxParseDepth)) return too_deep;

  const HighlightedNodeIds highlights = tree_highlights(tree, src, config);
  const TSNode root = ts_tree_root_node(&tree);
  Converter converter(src, arena, root);

  for (const TreeSitterSubLanguage& sub : config.sub_languages) {
    // One configuration per nested language and text: compiling its queries again for
    // every element would cost a file with many script elements seconds.
    std::shared_ptr<const TreeSitterConfig> sub_config;
    QueryCursorPtr cursor(ts_query_cursor_new());
    ts_query_cursor_exec(cursor.get(), sub.query.get(), root);
    TSQueryMatch match;
    while (ts_query_cursor_next_match(cursor.get(), &match)) {
      // Every nested-language query is one of ours with a single capture in its only pattern.
      if (match.capture_count == 0) stop_on_runtime_fault("Nested-language query matched without a capture");
      const TSNode node = match.captures[0].node;
      const uint32_t start = ts_node_start_byte(node);
      const uint32_t end = ts_node_end_byte(node);
      // An empty element has nothing to parse, so no region is stored and the node is converted
      // with the outer grammar.
      if (start == end) continue;
      if (!sub_config) {
        auto built = from_language(sub.parse_as);
        if (!built) break;  // that grammar is not in this build: keep the outer tree
        sub_config = std::make_shared<const TreeSitterConfig>(std::move(*built));
      }
      ParserPtr parser = new_parser(sub_config->language);
      // The parser gets the full source restricted to this range, so offsets stay relative to the
      // whole file. In a script starting at byte 120, a token 5 bytes in reports 125, and
      // node_text() and the line index work without shifting.
      const TSRange range{ts_node_start_point(node), ts_node_end_point(node), start, end};
      // Ranges are refused only when out of order or ending before they start; one node's own
      // range is neither.
      if (!ts_parser_set_included_ranges(parser.get(), &range, 1))
        stop_on_runtime_fault("Invalid included range for a nested language");
      NestedRegion region{sub_config, parse_text(parser.get(), src), {}};
      if (deeper_than(ts_tree_root_node(region.tree.get()), kMaxParseDepth)) return too_deep;
      region.highlights = tree_highlights(*region.tree, src, *region.config);
      // The id comes from the same outer tree that convert() walks, which is what lets its lookup
      // find the region.
      converter.nested.insert_or_assign(node.id, std::move(region));
    }
  }

  // When the root has children, the loop below converts those and never passes the root itself to
  // convert(), so an error root is counted here.
  if (ts_node_is_error(root)) converter.errors = 1;

  const Context ctx{&config, &highlights, atom_symbols(config)};
  std::vector<TSNode> top;
  {
    TreeCursor walk(root);
    walk.children(root, top);
  }
  // A root without children is converted itself, so that its text is not lost from the result.
  if (top.empty()) top.push_back(root);
  for (const TSNode& node : top) {
    if (auto s = converter.convert(node, ctx, true, 0)) result.nodes.push_back(*s);
  }
  if (converter.depth_exceeded) return too_deep;  // nested regions add their depth to the outer one
  result.error_count = converter.errors;
  return result;
}

std::variant<SyntaxPair, ParseFailure, ostrel::Error> to_syntax_with_limit(
    std::string_view lhs_src, std::string_view rhs_src, const TSTree& lhs_tree, const TSTree& rhs_tree,
    SyntaxArena& arena, const TreeSitterConfig& config, const ParseOptions& options) {
  auto lhs = to_syntax(lhs_tree, lhs_src, arena, config);
  if (auto* f = std::get_if<ParseFailure>(&lhs)) return *f;
  auto rhs = to_syntax(rhs_tree, rhs_src, arena, config);
  if (auto* f = std::get_if<ParseFailure>(&rhs)) return *f;
  auto& l = std::get<ToSyntaxResult>(lhs);
  auto& r = std::get<ToSyntaxResult>(rhs);

  // Numbers both sides in one call, which needs both conversions finished. It also runs before the
  // error limit is checked, so a numbering failure is reported first.
  if (auto numbered = init_all_info(l.nodes, r.nodes); !numbered) return std::move(numbered).error();

  // The limit applies to the sum of both sides: with a limit of 3, two errors on each side make 4
  // and are refused, though either side alone would pass.
  const uint64_t errors = l.error_count + r.error_count;
  if (errors > options.parse_error_limit) { return ParseFailure{ParseFailure::ExceededParseErrorLimit, errors}; }
  return SyntaxPair{std::move(l.nodes), std::move(r.nodes)};
}

}  // namespace structural_diff
