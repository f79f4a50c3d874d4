// Remote URLs and branch upstreams read from the configuration by name. libgit2's remote and
// upstream look-ups match every configuration entry against regular expressions ("url.*.insteadOf",
// "url.*.pushInsteadOf"), and libgit2 1.5 built on pcre2 10.42 leaks the frames of each match:
// about 140 KiB per look-up, so every open and every branch listing grew the heap for good.
#pragma once

#include <git2.h>

#include <optional>
#include <string>
#include <string_view>

namespace ostrel::git_core::repo {

// remote.<name>.url with url.<base>.insteadOf applied (the longest matching prefix wins), and
// remote.<name>.pushurl as written, as git reports them; each none when not configured.
struct RemoteUrls {
  std::optional<std::string> url, pushurl;
};
RemoteUrls remote_urls(git_config* cfg, std::string_view name);

// The upstream of local branch `branch` ("refs/heads/<b>"): branch.<b>.merge through the first
// fetch refspec of branch.<b>.remote that matches it ("." means this repository). None when either
// key is missing or no refspec matches.
std::optional<std::string> upstream_name(git_config* cfg, std::string_view branch);

// Looks up the upstream reference of `branch` as git_branch_upstream does (GIT_ENOTFOUND when it
// has none); a libgit2 result.
int lookup_upstream(git_reference** out, git_repository* repo, const git_reference* branch);

}  // namespace ostrel::git_core::repo
