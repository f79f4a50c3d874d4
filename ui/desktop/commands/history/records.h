// The records of the history views: reflog entries, the commit distribution and a commit's
// changed files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/record.h"

namespace ostrel::desktop::commands::history {

// One reflog entry. list_reflog fills it by position, so the member order must match the values
// there; with five texts in a row, a swap would still compile.
struct ReflogEntryPayload {
  std::uint32_t index = 0;
  std::string ref_name;
  std::string old_commit;
  std::string new_commit;
  std::string message;
  std::string author;
  std::int64_t timestamp = 0;
  // Pairs each key with its member. A member added above must be listed here too, or the record's
  // fields will not include it.
  static constexpr auto fields() {
    using R = ReflogEntryPayload;
    return std::tuple{field("index", &R::index),           field("ref_name", &R::ref_name),
                      field("old_commit", &R::old_commit), field("new_commit", &R::new_commit),
                      field("message", &R::message),       field("author", &R::author),
                      field("timestamp", &R::timestamp)};
  }
};

// One bucket of the distribution, filled by position in commit_distribution.
struct CommitDistributionBucketPayload {
  std::int64_t timestamp = 0;
  std::uint32_t count = 0;
  static constexpr auto fields() {
    using R = CommitDistributionBucketPayload;
    return std::tuple{field("timestamp", &R::timestamp), field("count", &R::count)};
  }
};

// One changed file, filled by position in commit_details_payload; additions and deletions share a
// type, so their order matters there. Without an old path the record has five keys, as "fromPath"
// is then left out and not written as null.
struct FileChangePayload {
  std::string path;
  std::string status;
  std::int32_t additions = 0;
  std::int32_t deletions = 0;
  bool binary = false;
  std::optional<std::string> from_path;  // the old path of a renamed file ("fromPath", only then)
  static constexpr auto fields() {
    using R = FileChangePayload;
    return std::tuple{field("path", &R::path),           field("status", &R::status),
                      field("additions", &R::additions), field("deletions", &R::deletions),
                      field("binary", &R::binary),       omitted_when_absent("fromPath", &R::from_path)};
  }
};

}  // namespace ostrel::desktop::commands::history
