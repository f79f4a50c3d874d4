// The record of a worktree, and how the protocol's worktree becomes one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "commands/record.h"
#include "ostrel/proto/messages.h"

namespace ostrel::desktop::commands::worktree {

struct WorktreeEntryPayload {
  std::string name;
  std::string path;
  std::optional<std::string> head;
  std::optional<std::string> commit;
  bool locked = false;
  bool is_main = false;
  bool is_dirty = false;
  std::uint32_t ahead = 0;
  std::uint32_t behind = 0;
  bool counts_available = false;
  static constexpr auto fields() {
    using R = WorktreeEntryPayload;
    return std::tuple{field("name", &R::name),         field("path", &R::path),
                      field("head", &R::head),         field("commit", &R::commit),
                      field("locked", &R::locked),     field("is_main", &R::is_main),
                      field("is_dirty", &R::is_dirty), field("ahead", &R::ahead),
                      field("behind", &R::behind),     field("counts_available", &R::counts_available)};
  }
};

// One worktree of the protocol as the page gets it: "worktree" for an empty name, null for an
// absent or empty head and an empty commit.
WorktreeEntryPayload map_worktree_entry(gitclient::v1::WorktreeEntry entry);

}  // namespace ostrel::desktop::commands::worktree
