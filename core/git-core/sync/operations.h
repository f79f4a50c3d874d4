// Fetch, pull and push of one repository with git: local-folder remotes without pins or
// credentials, every other remote with the service's trust settings, pins and credential helper.
// Each runs after the repository was resolved and answers the reply's message. `cancelled` is asked
// while git runs: true (the call was cancelled or ran out of time) ends git's children at once.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "context/context.h"
#include "ostrel/common/error.h"
#include "ostrel/proto/messages.h"
#include "sync/seams.h"

namespace ostrel::git_core::sync {

// "Fetched".
Result<std::string> fetch(ServiceContext& ctx, const std::filesystem::path& path, std::string_view repo_id,
                          const gitclient::v1::SyncRequest& req, const std::function<bool()>& cancelled = nullptr);
// "Pulled".
Result<std::string> pull(ServiceContext& ctx, const SyncSeams& seams, const std::filesystem::path& path,
                         std::string_view repo_id, const gitclient::v1::SyncRequest& req,
                         const std::function<bool()>& cancelled = nullptr);
// "Pushed", "Pushed tag" or "Deleted remote tag".
Result<std::string> push(ServiceContext& ctx, const std::filesystem::path& path, std::string_view repo_id,
                         const gitclient::v1::SyncRequest& req, const std::function<bool()>& cancelled = nullptr);

// The full hexadecimal id of HEAD's commit, or "" when HEAD does not resolve to one.
std::string head_commit_hex(git_repository* repo);

}  // namespace ostrel::git_core::sync
