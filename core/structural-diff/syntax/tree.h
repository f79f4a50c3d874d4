#pragma once
// Syntax tree model of the structural diff: atoms and delimited lists, built once per diff
// in an arena and referred to by pointer. Parsers build trees only through new_atom and
// new_list, then call init_all_info(lhs_roots, rhs_roots) once both sides exist.
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "syntax/error.h"

namespace structural_diff {

// One single-line byte span: 0-based line, start and end columns (bytes, end exclusive).
struct LineSpan {
  uint32_t line = 0;
  uint32_t start_col = 0;
  uint32_t end_col = 0;

  bool is_empty() const { return start_col == end_col; }
  friend bool operator==(const LineSpan&, const LineSpan&) = default;
  friend auto operator<=>(const LineSpan&, const LineSpan&) = default;
};

enum class StringFlavour : uint8_t { StringLiteral, Text };

// AtomKind in its declared order; the flavour matters only for String.
struct AtomKind {
  enum Tag : uint8_t { Normal, String, Type, Comment, Keyword, TreeSitterError };
  Tag tag = Normal;
  StringFlavour flavour = StringFlavour::StringLiteral;

  static AtomKind normal() { return {Normal, StringFlavour::StringLiteral}; }
  static AtomKind string(StringFlavour f) { return {String, f}; }
  static AtomKind type() { return {Type, StringFlavour::StringLiteral}; }
  static AtomKind comment() { return {Comment, StringFlavour::StringLiteral}; }
  static AtomKind keyword() { return {Keyword, StringFlavour::StringLiteral}; }
  static AtomKind error() { return {TreeSitterError, StringFlavour::StringLiteral}; }

  friend bool operator==(const AtomKind& a, const AtomKind& b) {
    return a.tag == b.tag && (a.tag != String || a.flavour == b.flavour);
  }
};

// Highlight of a token: a delimiter, or an atom of some kind.
struct TokenKind {
  bool is_delimiter = true;
  AtomKind atom{};

  static TokenKind delimiter() { return {true, {}}; }
  static TokenKind of_atom(AtomKind k) { return {false, k}; }
  friend bool operator==(const TokenKind& a, const TokenKind& b) {
    return a.is_delimiter == b.is_delimiter && (a.is_delimiter || a.atom == b.atom);
  }
};

struct Syntax;

inline constexpr uint32_t kUnnumbered = 4294967295u;

// Per-node information filled by init_all_info / init_next_prev.
struct NodeInfo {
  Syntax* prev_sibling = nullptr;
  Syntax* next_sibling = nullptr;
  Syntax* prev = nullptr;
  Syntax* parent = nullptr;
  std::size_t num_after = 0;
  uint32_t num_ancestors = 0;
  uint32_t unique_id = kUnnumbered;
  uint32_t content_id = 0;
  bool content_is_unique = false;
};

// One node: a list (is_list) or an atom. Fields of the other variant stay empty.
struct Syntax {
  bool is_list = false;

  // List
  std::vector<LineSpan> open_position;
  std::string open_content;
  std::vector<Syntax*> children;
  std::vector<LineSpan> close_position;
  std::string close_content;
  uint32_t descendant_count = 0;

  // Atom
  std::vector<LineSpan> position;
  std::string content;
  AtomKind kind{};

  NodeInfo info;

  bool is_atom() const { return !is_list; }
  uint32_t id() const { return info.unique_id; }
};

// Owns every node of one structural diff; nodes are freed together with the arena.
class SyntaxArena {
 public:
  SyntaxArena() = default;
  SyntaxArena(const SyntaxArena&) = delete;
  SyntaxArena& operator=(const SyntaxArena&) = delete;

  Syntax* alloc() { return &nodes_.emplace_back(); }
  std::size_t size() const { return nodes_.size(); }

 private:
  std::deque<Syntax> nodes_;
};

Syntax* new_atom(SyntaxArena& arena, std::vector<LineSpan> position, std::string_view content, AtomKind kind);

// Returns the only child itself when both delimiters are empty and one child remains.
Syntax* new_list(SyntaxArena& arena, std::string_view open_content, std::vector<LineSpan> open_position,
                 std::vector<Syntax*> children, std::string_view close_content, std::vector<LineSpan> close_position);

// Fills every NodeInfo field of both trees; fails past u32::MAX nodes.
Result<> init_all_info(const std::vector<Syntax*>& lhs_roots, const std::vector<Syntax*>& rhs_roots);

// Re-links siblings and prev of one node sequence treated as a top level.
void init_next_prev(const std::vector<Syntax*>& roots);

std::string dbg_content(const Syntax& node);
std::string dbg_pos(const std::vector<LineSpan>& spans);
// Debug form of a node (logging only).
std::string dbg_node(const Syntax& node);

}  // namespace structural_diff
