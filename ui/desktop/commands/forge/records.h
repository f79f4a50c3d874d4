// The records of the forge commands: account preferences, pull requests and their checks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/record.h"

namespace ostrel::desktop::commands::forge {

// One saved default account as the interface sees it. It is filled by position from three strings,
// so reordering the members would compile and mix up their values.
struct ForgeAccountPreferencePayload {
  std::string provider_id;
  std::string host;
  std::string credential_id;
  // Pairs each JSON key with its member for to_json. A member added to the struct but not listed
  // here is left out of the output. The keys use underscores, while the command arguments use
  // forms such as providerId.
  static constexpr auto fields() {
    using R = ForgeAccountPreferencePayload;
    return std::tuple{field("provider_id", &R::provider_id), field("host", &R::host),
                      field("credential_id", &R::credential_id)};
  }
};

// One pull request, used both as a row of the list and as the summary inside a detail.
struct PullRequestSummaryPayload {
  std::string id;
  // Together with id and remote, this is what the interface can pass back as forgeHint, prId and
  // remote in a later command.
  std::int32_t forge_hint = 0;
  std::string remote;
  std::string title;
  std::string author;
  // The gateway's state value as a plain number, passed on without translation.
  std::int32_t state = 0;
  bool draft = false;
  std::vector<std::string> labels;
  std::uint32_t comment_count = 0;
  std::uint32_t commit_count = 0;
  std::uint64_t updated_unix = 0;
  static constexpr auto fields() {
    using R = PullRequestSummaryPayload;
    return std::tuple{field("id", &R::id),
                      field("forge_hint", &R::forge_hint),
                      field("remote", &R::remote),
                      field("title", &R::title),
                      field("author", &R::author),
                      field("state", &R::state),
                      field("draft", &R::draft),
                      field("labels", &R::labels),
                      field("comment_count", &R::comment_count),
                      field("commit_count", &R::commit_count),
                      field("updated_unix", &R::updated_unix)};
  }
};

// One changed file of a detail. Filled by position, so swapping additions and deletions would go
// unnoticed by the compiler.
struct PullRequestFilePayload {
  std::string path;
  std::int32_t additions = 0;
  std::int32_t deletions = 0;
  bool binary = false;
  static constexpr auto fields() {
    using R = PullRequestFilePayload;
    return std::tuple{field("path", &R::path), field("additions", &R::additions), field("deletions", &R::deletions),
                      field("binary", &R::binary)};
  }
};

// One comment within a thread, also filled by position; id, author and body are strings that could
// be swapped silently.
struct PullRequestCommentPayload {
  std::string id;
  std::string author;
  std::string body;
  bool pending = false;
  std::uint64_t created_unix = 0;
  static constexpr auto fields() {
    using R = PullRequestCommentPayload;
    return std::tuple{field("id", &R::id), field("author", &R::author), field("body", &R::body),
                      field("pending", &R::pending), field("created_unix", &R::created_unix)};
  }
};

// A discussion with its comments nested inside, so the interface needs no second call to show it.
struct PullRequestThreadPayload {
  std::string id;
  bool resolved = false;
  // This, line and side are set together from the thread's anchor, or all three stay absent.
  std::optional<std::string> path;
  std::optional<std::int32_t> line;
  std::optional<std::int32_t> side;
  std::vector<PullRequestCommentPayload> comments;
  static constexpr auto fields() {
    using R = PullRequestThreadPayload;
    return std::tuple{field("id", &R::id),     field("resolved", &R::resolved), field("path", &R::path),
                      field("line", &R::line), field("side", &R::side),         field("comments", &R::comments)};
  }
};

// One CI check. The optional members separate a value that was not given from a real one.
struct CiCheckPayload {
  std::string id;
  std::string name;
  // Absent when the gateway sends an empty string, as is summary.
  std::optional<std::string> provider;
  std::optional<std::string> summary;
  std::int32_t state = 0;
  std::optional<std::string> target_url;
  // Absent when the gateway sends 0, so a check that has not begun or ended carries no false time.
  std::optional<std::uint64_t> started_unix;
  std::optional<std::uint64_t> completed_unix;
  static constexpr auto fields() {
    using R = CiCheckPayload;
    return std::tuple{field("id", &R::id),
                      field("name", &R::name),
                      field("provider", &R::provider),
                      field("summary", &R::summary),
                      field("state", &R::state),
                      field("target_url", &R::target_url),
                      field("started_unix", &R::started_unix),
                      field("completed_unix", &R::completed_unix)};
  }
};

}  // namespace ostrel::desktop::commands::forge
