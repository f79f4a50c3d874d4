// The records of search: a result, and the indexer's snapshot of changes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/record.h"

namespace ostrel::desktop::commands::search {

// Built by position in map_search_result. A commit hit for sha abc gets the key "commit:abc"; tags
// and branches share the "ref:" prefix, so kind is what tells them apart.
struct SearchResultPayload {
  std::string kind;
  std::string title;
  std::string subtitle;
  // Set to the sha for commits; files, tags and branches leave it unset.
  std::optional<std::string> detail;
  std::string key;
  static constexpr auto fields() {
    using R = SearchResultPayload;
    return std::tuple{field("kind", &R::kind), field("title", &R::title), field("subtitle", &R::subtitle),
                      field("detail", &R::detail), field("key", &R::key)};
  }
};

struct IndexerSnapshotChangePayload {
  std::string path;
  // The number of the service's enum value, passed on without translation.
  std::int32_t kind = 0;
  static constexpr auto fields() {
    using R = IndexerSnapshotChangePayload;
    return std::tuple{field("path", &R::path), field("kind", &R::kind)};
  }
};

// Serves both as one streamed chunk and as the merged answer; when merging, a chunk whose
// generated_at is 0 leaves the earlier time in place.
struct IndexerSnapshotPayload {
  std::string repo_id;
  std::uint64_t generated_at = 0;
  std::vector<IndexerSnapshotChangePayload> changes;
  static constexpr auto fields() {
    using R = IndexerSnapshotPayload;
    return std::tuple{field("repo_id", &R::repo_id), field("generated_at", &R::generated_at),
                      field("changes", &R::changes)};
  }
};

}  // namespace ostrel::desktop::commands::search
