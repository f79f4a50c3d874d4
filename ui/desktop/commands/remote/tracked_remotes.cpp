/*
 * Edits a repository's remote list in memory and looks up a remote's URL. The edits work in place
 * on a list the caller has locked, and a name that is not in the list leaves rename and URL change
 * without effect. In an entry's URLs the first is the fetch URL and the second, if there is one,
 * the push URL.
 */
#include "commands/remote/tracked_remotes.h"

#include <algorithm>

#include "ostrel/common/text.h"

namespace ostrel::desktop::commands::remote {

namespace {

// The pointer leads into the vector, so it must not be kept across an insertion or removal.
RemoteRefPayload* first_named(RemoteList& remotes, const std::string& name) {
  auto it = std::find_if(remotes.begin(), remotes.end(), [&](const auto& r) { return r.name == name; });
  return it == remotes.end() ? nullptr : &*it;
}

}  // namespace

void apply_tracked_remote_remove(RemoteList& remotes, const std::string& name) {
  std::erase_if(remotes, [&](const RemoteRefPayload& r) { return r.name == name; });
}

void apply_tracked_remote_add(RemoteList& remotes, const std::string& name, const std::string& url) {
  // Removing first keeps the name unique; a remote added again moves to the end.
  apply_tracked_remote_remove(remotes, name);
  remotes.push_back(RemoteRefPayload{name, {url}});
}

void apply_tracked_remote_rename(RemoteList& remotes, const std::string& old_name, const std::string& new_name) {
  if (auto* r = first_named(remotes, old_name)) r->name = new_name;
}

void apply_tracked_remote_set_url(RemoteList& remotes, const std::string& name, const std::string& url, bool push_url,
                                  bool clear_push_url) {
  RemoteRefPayload* r = first_named(remotes, name);
  if (!r) return;
  std::string fetch = r->urls.empty() ? std::string() : r->urls[0];
  // URLs after the second are not carried over by the rewrite.
  std::optional<std::string> push = r->urls.size() >= 2 ? std::optional<std::string>(r->urls[1]) : std::nullopt;
  std::vector<std::string> urls;
  if (!push_url) {
    urls.push_back(url);
    // Setting the fetch URL to B turns [A, P] into [B, P], but [A, B] into [B], as an equal push
    // URL needs no entry.
    if (push && *push != url) urls.push_back(*push);
  } else if (clear_push_url) {
    if (!fetch.empty()) urls.push_back(fetch);
  } else if (url == fetch) {
    // A push URL equal to the fetch URL is not stored twice: [A, P] with A becomes [A].
    if (!fetch.empty()) urls.push_back(fetch);
  } else {
    if (!fetch.empty()) urls.push_back(fetch);
    urls.push_back(url);
  }
  r->urls = std::move(urls);
}

std::optional<std::string> resolve_tracked_remote_url(const RepoRemotesState& state, const std::string& repo_id,
                                                      const std::string& name) {
  auto it = state.entries.find(repo_id);
  if (it == state.entries.end()) return std::nullopt;
  for (const auto& r : it->second) {
    if (r.name != name) continue;
    for (const auto& u : r.urls)
      if (!is_blank(u)) return u;
    // The first entry of the name decides; a later one with the same name is not consulted.
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace ostrel::desktop::commands::remote
