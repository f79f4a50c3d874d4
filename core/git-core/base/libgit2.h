// libgit2 as the git service uses it: the shared handles, failures and repository opening of
// ostrel_git (ostrel/git/handles.h) taken into git-core's namespace, plus the few handles and
// names only git-core needs.
#pragma once

#include <git2.h>

#include <filesystem>
#include <string>

#include "ostrel/git/handles.h"

namespace ostrel::git_core {

using git::BlobPtr;
using git::BranchIterPtr;
using git::Buf;
using git::CommitPtr;
using git::ConfigIteratorPtr;
using git::ConfigPtr;
using git::DiffPtr;
using git::ensure_libgit2;
using git::git_failure;
using git::GitPtr;
using git::IndexPtr;
using git::last_libgit2_error;
using git::libgit2_error_text;
using git::libgit2_folder;
using git::Libgit2Error;
using git::ObjectPtr;
using git::oid_hex;
using git::open_repository;
using git::ReferencePtr;
using git::RemotePtr;
using git::RepoPtr;
using git::RevwalkPtr;
using git::SignaturePtr;
using git::StatusListPtr;
using git::StrArray;
using git::TagPtr;
using git::TreeEntryPtr;
using git::TreePtr;

using OdbPtr = GitPtr<git_odb, git_odb_free>;
using OdbObjPtr = GitPtr<git_odb_object, git_odb_object_free>;
using ReflogPtr = GitPtr<git_reflog, git_reflog_free>;

// Opens the repository an operation works on (open_repository); its failure is the service's
// INTERNAL "GIT.REPO.OPEN_FAILED: <path> (<libgit2's error>)".
Result<RepoPtr> open_repository_or_fail(const std::filesystem::path& path);

// "commit", "tree", "blob", "tag" or "unknown".
const char* object_type_name(git_object_t type);

}  // namespace ostrel::git_core
