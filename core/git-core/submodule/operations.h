// A repository's submodules: listing them with their state, adding, updating, deinitialising and
// removing one, and bringing them along after a pull or merge. A submodule's folder may hold the
// only copy of its commits, so nothing here deletes a submodule repository: its git folder is
// moved under ".git/modules" first, and paths never lead through a symbolic link.
#pragma once

#include <git2.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "context/context.h"
#include "ostrel/common/error.h"
#include "ostrel/proto/messages.h"

namespace ostrel::git_core::submodule {

// The submodules ".gitmodules" declares (by name or by path), in libgit2's order. Fails with
// libgit2's text alone.
Result<std::vector<gitclient::v1::Submodule>> collect_submodules(const std::filesystem::path& repo_path);

// Each fails with the one-line text the caller puts under its error code.
Result<> add_submodule(const ServiceContext& ctx, const std::filesystem::path& repo_path, std::string_view url,
                       std::string_view path, bool force);
Result<> update_submodule(const ServiceContext& ctx, const std::filesystem::path& repo_path, std::string_view path);
Result<> deinit_submodule(const ServiceContext& ctx, const std::filesystem::path& repo_path, std::string_view path,
                          bool force);
Result<> remove_submodule(const ServiceContext& ctx, const std::filesystem::path& repo_path, std::string_view path,
                          bool force);

// Whether the submodule's own repository has any change, untracked files included.
Result<bool> submodule_has_local_changes(git_repository* sub);

// After a pull or merge: every clean submodule whose checkout differs from the recorded commit is
// updated with git; a dirty one is skipped and offered to the user as a proposed action. Fails
// only when the repository, the list or a submodule's status cannot be read.
Result<> post_operation_submodule_sync(ServiceContext& ctx, const std::filesystem::path& repo_path,
                                       std::string_view repo_id);

// The proposed action's command for a skipped submodule, its name quoted for a POSIX shell.
std::string skipped_submodule_command(std::string_view name);

}  // namespace ostrel::git_core::submodule
