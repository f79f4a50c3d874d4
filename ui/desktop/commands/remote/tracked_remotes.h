// Edits of one repository's list in the application's remote table. The caller holds the table's
// lock; each edit mirrors what the git service did to the repository's configuration.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/remotes.h"

namespace ostrel::desktop::commands::remote {

using RemoteList = std::vector<RemoteRefPayload>;

// Drops every entry of the name, then appends {name, [url]}.
void apply_tracked_remote_add(RemoteList& remotes, const std::string& name, const std::string& url);
// Drops every entry of the name.
void apply_tracked_remote_remove(RemoteList& remotes, const std::string& name);
// Renames the first entry of the old name; its URLs and place stay.
void apply_tracked_remote_rename(RemoteList& remotes, const std::string& old_name, const std::string& new_name);
// Rewrites the first entry's URLs as [fetch] or [fetch, push]: the URL becomes the fetch URL, or
// the push URL when `push_url`; with both flags the push URL is dropped.
void apply_tracked_remote_set_url(RemoteList& remotes, const std::string& name, const std::string& url, bool push_url,
                                  bool clear_push_url);
// The first URL of the first entry of the name that is not blank, as stored.
std::optional<std::string> resolve_tracked_remote_url(const RepoRemotesState& state, const std::string& repo_id,
                                                      const std::string& name);

// Applies `edit` to the id's list under the table's lock and hands back a copy for the gateway.
// An id the table holds no list for is left alone and gives nothing: a list made from one change
// would tell the gateway the repository has no other remotes; its next open sends the whole list.
template <class Edit>
std::optional<RemoteList> edit_tracked_remotes(RepoRemotesState& state, const std::string& repo_id, Edit&& edit) {
  std::lock_guard lock(state.mu);
  auto it = state.entries.find(repo_id);
  if (it == state.entries.end()) return std::nullopt;
  edit(it->second);
  return it->second;
}

}  // namespace ostrel::desktop::commands::remote
