// Reading configuration entries by name without libgit2's regular expressions: libgit2 1.5
// built on pcre2 10.42 leaks the match frames (about 20 KiB) of every regex match, and its
// remote listing matches once per configuration entry, so each listing leaked hundreds of KiB.
#pragma once

#include <git2.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::git_core {

// Calls `fn` with the name and value of every entry of `cfg`, in libgit2's order; 0 or the
// libgit2 code of the failing step.
int for_each_config_entry(git_config* cfg, const std::function<void(std::string_view name, const char* value)>& fn);

// Every value of the key `name` (as libgit2 spells names: "remote.<name>.url"), in git's reading
// order: libgit2 iterates from the system file to the repository's, each file top to bottom.
std::vector<std::string> config_values(git_config* cfg, std::string_view name);

// `url` rewritten by the longest "url.<base>.<suffix>" value that begins it, as git does; the
// suffix is ".insteadof" or ".pushinsteadof".
std::string rewrite_remote_url(git_config* cfg, const std::string& url, std::string_view suffix);

// The remote names as git_remote_list gives them: every "remote.<name>.url" and
// "remote.<name>.pushurl", sorted and without repeats. 0 or a libgit2 code (*out then empty).
int list_remote_names(git_repository* repo, std::vector<std::string>* out);

}  // namespace ostrel::git_core
