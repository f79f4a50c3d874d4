// Moving HEAD to a branch, remote-tracking branch, tag or commit with git, optionally creating a
// local branch and carrying local changes across in a stash.
#pragma once

#include <git2.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "context/context.h"
#include "ostrel/common/error.h"
#include "ostrel/proto/messages.h"
#include "sync/seams.h"

namespace ostrel::git_core::checkout {

struct RemoteCheckoutTarget {
  std::string remote_ref;    // "refs/remotes/<remote>/<branch>"
  std::string local_branch;  // "<branch>"
};

// A target naming a remote-tracking branch (in full or as "<remote>/<branch>" that exists);
// none for anything else, and for a remote's "HEAD".
std::optional<RemoteCheckoutTarget> resolve_remote_checkout_target(git_repository* repo, std::string_view target);

// The git arguments of a checkout: never an option from the target, always ending in "--" so
// that a target is read only as a revision.
Result<std::vector<std::string>> build_checkout_args(git_repository* repo, std::string_view target, bool force,
                                                     bool create_branch);

// "Checkout successful".
Result<std::string> checkout(ServiceContext& ctx, const sync::SyncSeams& seams, const std::filesystem::path& path,
                             std::string_view repo_id, const gitclient::v1::CheckoutRequest& req);

}  // namespace ostrel::git_core::checkout
