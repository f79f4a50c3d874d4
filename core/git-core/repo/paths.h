// Paths sent by clients turned into safe repository-relative paths, and the remote URL
// operations shared by the clone, fetch, pull and remote methods.
#pragma once

#include <git2.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "base/libgit2.h"

namespace ostrel::git_core::repo {

// The refusal of a path holding a NUL byte: the system would read it as a shorter path.
inline constexpr char kNulInPathText[] = "path must not contain a NUL byte";

// "a/b" from a relative path taken literally (white space kept), "\" as "/", "." and empty
// components dropped. Fails with "path is required", kNulInPathText, "absolute paths are not
// allowed", "refusing to operate on .git internals" or "invalid path" (a ".." component).
Result<std::string> normalize_repo_relative_path(std::string_view text);

// The same for a path that may be absolute inside the working directory `root`; fails with
// "path is outside of the repository" when it resolves elsewhere.
Result<std::string> normalize_repo_member_path(const std::filesystem::path& root, std::string_view text);

// Creates remote `name` with the trimmed URL; libgit2's error otherwise (also in *error).
Result<> add_remote(git_repository* repo, const std::string& name, std::string_view url, Libgit2Error* error = nullptr);

// Rewrites remote URLs and push URLs that carry stray white space to their trimmed form.
Result<> normalize_cli_remote_urls_in_repo(git_repository* repo, Libgit2Error* error = nullptr);

}  // namespace ostrel::git_core::repo
