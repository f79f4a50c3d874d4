#pragma once
// Per-node change decisions of one structural diff, keyed by the node's unique id.
#include <optional>
#include <unordered_map>

#include "syntax/tree.h"

namespace structural_diff {

struct NodeChange {
  enum Kind : uint8_t { Unchanged, ReplacedComment, ReplacedString, Novel };
  Kind kind = Novel;
  const Syntax* self = nullptr;      // ReplacedComment / ReplacedString
  const Syntax* opposite = nullptr;  // Unchanged, ReplacedComment / ReplacedString

  static NodeChange unchanged(const Syntax* opposite) { return {Unchanged, nullptr, opposite}; }
  static NodeChange replaced_comment(const Syntax* self, const Syntax* opposite) {
    return {ReplacedComment, self, opposite};
  }
  static NodeChange replaced_string(const Syntax* self, const Syntax* opposite) {
    return {ReplacedString, self, opposite};
  }
  static NodeChange novel() { return {Novel, nullptr, nullptr}; }
};

class ChangeMap {
 public:
  void insert(const Syntax* node, NodeChange change) { map_[node->info.unique_id] = change; }
  std::optional<NodeChange> get(const Syntax* node) const {
    auto it = map_.find(node->info.unique_id);
    if (it == map_.end()) return std::nullopt;
    return it->second;
  }
  std::size_t size() const { return map_.size(); }
  void reserve(std::size_t n) { map_.reserve(n); }

 private:
  std::unordered_map<uint32_t, NodeChange> map_;
};

// Records node as Unchanged(opposite) and pairs children by position (one direction only).
// Fails when a pair is a list and an atom.
Result<> insert_deep_unchanged(const Syntax* node, const Syntax* opposite, ChangeMap& map);
void insert_deep_novel(const Syntax* node, ChangeMap& map);

}  // namespace structural_diff
