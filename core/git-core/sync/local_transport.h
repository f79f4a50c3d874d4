// Fetching from and pushing to a remote that is a folder on this machine with git: no credential
// helper or certificate pins take part.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "context/context.h"
#include "ostrel/common/error.h"

namespace ostrel::git_core::sync {

// Fetches `branch` ("refs/heads/<b>:refs/remotes/<remote>/<b>") or, without one, the remote's
// configured refspecs, with git run in `repo_dir` (so a relative path resolves as git resolves
// it) and no pin probe: nothing leaves the machine. git sends the remote's packed objects as they
// are, where an in-process fetch would rebuild every object into a new pack. Errors carry git's
// text.
Result<> fetch_from_local_remote(const ServiceContext& ctx, const std::filesystem::path& repo_dir,
                                 const std::string& remote_name, const std::optional<std::string>& branch);

// Pushes `refspecs` (with `--tags`, every tag too) to the remote with git run in `repo_dir`, and no
// pin probe. git sends only the objects the remote lacks, as for any other remote; a refusal
// (a rejected reference, a checked-out branch of a repository with a working tree) carries git's
// text.
Result<> push_to_local_remote(const ServiceContext& ctx, const std::filesystem::path& repo_dir,
                              const std::string& remote_name, const std::vector<std::string>& refspecs,
                              bool set_upstream, bool push_tags);

}  // namespace ostrel::git_core::sync
