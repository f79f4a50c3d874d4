// Branch, tag and remote names checked by git's own rules before any name reaches libgit2 or git:
// both cut a name at a NUL, and libgit2 takes names git refuses ("HEAD" as a branch, "/x").
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ostrel::git {

// git's reference format rule for a full name ("refs/heads/x"): no empty component, none that
// begins with "." or ends with ".lock", no "..", "@{", control character, space, "~", "^", ":",
// "?", "*", "[" or "\", no final "." and not "@" alone. One-level names ("HEAD") only when
// `allow_onelevel`.
bool is_valid_refname(std::string_view refname, bool allow_onelevel = false);

// `name` as an error shows it: NUL and other control characters, DEL, bytes that are not UTF-8
// and the Unicode direction and invisible format marks written as escapes ("\0", "\t", "\x7f",
// "\u{202E}"), so what a person reads is what was sent; cut like any quoted text.
std::string escaped_name(std::string_view name);

// Nothing when git takes `name` for a new branch (`git check-ref-format --branch`); else
// "'<name>' is not a valid branch name" with the name escaped.
std::optional<std::string> refuse_branch_name(std::string_view name);
// A branch the caller names to change or delete: the format rule only, since git still finds
// and deletes a branch called "HEAD" that another program made.
std::optional<std::string> refuse_existing_branch_name(std::string_view name);
// `git tag`'s rule: "'<name>' is not a valid tag name."
std::optional<std::string> refuse_tag_name(std::string_view name);
// `git remote add`'s rule (its tracking refs "refs/remotes/<name>/..." must be valid):
// "'<name>' is not a valid remote name".
std::optional<std::string> refuse_remote_name(std::string_view name);
// A remote the caller names to change or use: git finds a configured remote by any name, so only
// a name that a NUL would cut (and so turn into another remote's name) is refused.
std::optional<std::string> refuse_existing_remote_name(std::string_view name);

}  // namespace ostrel::git
