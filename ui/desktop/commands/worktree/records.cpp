/*
 * Turns one protocol worktree into the record sent to the page, with fallbacks for empty text.
 */
#include "commands/worktree/records.h"

namespace ostrel::desktop::commands::worktree {

// The entry is taken by value so that its strings can be moved out; a caller holding a const
// message, as the list command does, passes a copy.
WorktreeEntryPayload map_worktree_entry(gitclient::v1::WorktreeEntry entry) {
  WorktreeEntryPayload out;
  out.name = entry.name().empty() ? "worktree" : std::move(*entry.mutable_name());
  out.path = std::move(*entry.mutable_path());
  if (entry.has_head() && !entry.head().value().empty()) out.head = entry.head().value();
  if (!entry.commit().empty()) out.commit = std::move(*entry.mutable_commit());
  out.locked = entry.locked();
  out.is_main = entry.is_main();
  out.is_dirty = entry.is_dirty();
  out.ahead = entry.ahead();
  out.behind = entry.behind();
  out.counts_available = entry.counts_available();
  return out;
}

}  // namespace ostrel::desktop::commands::worktree
