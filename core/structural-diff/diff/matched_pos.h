#pragma once
// Flattening of one side's tree into per-span match entries.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "diff/changes.h"
#include "diff/limits.h"

namespace structural_diff {

struct MatchKind {
  enum Tag : uint8_t { UnchangedToken, Novel, UnchangedPartOfNovelItem, NovelWord, Ignored };
  Tag tag = Novel;
  TokenKind highlight{};
  std::vector<LineSpan> self_pos;      // UnchangedToken, UnchangedPartOfNovelItem
  std::vector<LineSpan> opposite_pos;  // UnchangedToken, UnchangedPartOfNovelItem

  bool is_novel() const { return tag == Novel || tag == UnchangedPartOfNovelItem || tag == NovelWord; }
};

struct MatchedPos {
  MatchKind kind;
  LineSpan pos;
};

std::string dbg_matched_pos(const MatchedPos& mp);

// Appends the entries of one token to out; fails for a replacement that is not two atoms.
Result<> matched_pos_new(const NodeChange& change, TokenKind highlight, const std::vector<LineSpan>& spans,
                         bool is_close, std::vector<MatchedPos>& out, const Deadline* deadline = nullptr);

// Fails when a node has no change recorded.
Result<std::vector<MatchedPos>> change_positions(const std::vector<Syntax*>& nodes, const ChangeMap& map,
                                                 const Deadline* deadline = nullptr);

std::vector<std::string_view> split_words_and_numbers(std::string_view text);
bool is_all_whitespace(std::string_view text);

struct SliceItem {
  enum Kind : uint8_t { LeftOnly, Both, RightOnly };
  Kind kind;
  std::string_view left;   // LeftOnly, Both
  std::string_view right;  // RightOnly, Both
};

// No result when the comparison is past its work bound.
std::optional<std::vector<SliceItem>> slice_by_hash(const std::vector<std::string_view>& left,
                                                    const std::vector<std::string_view>& right,
                                                    const Deadline* deadline = nullptr);

}  // namespace structural_diff
