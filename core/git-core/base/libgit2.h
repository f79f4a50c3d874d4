// RAII ownership of libgit2 objects and the one-time library set-up.
#pragma once

#include <git2.h>

#include <filesystem>
#include <memory>
#include <string>

#include "base/errors.h"

namespace ostrel::git_core {

// git_libgit2_init once per process, and allow repository extensions libgit2 does not know
// (worktreeConfig and friends) so that repositories git itself uses still open.
void ensure_libgit2();

template <class T, void (*Free)(T*)>
struct GitFree {
  void operator()(T* p) const {
    if (p) Free(p);
  }
};
template <class T, void (*Free)(T*)>
using GitPtr = std::unique_ptr<T, GitFree<T, Free>>;

using RepoPtr = GitPtr<git_repository, git_repository_free>;
using RemotePtr = GitPtr<git_remote, git_remote_free>;
using ConfigPtr = GitPtr<git_config, git_config_free>;
using ReferencePtr = GitPtr<git_reference, git_reference_free>;
using ObjectPtr = GitPtr<git_object, git_object_free>;
using CommitPtr = GitPtr<git_commit, git_commit_free>;
using TreePtr = GitPtr<git_tree, git_tree_free>;
using IndexPtr = GitPtr<git_index, git_index_free>;
using DiffPtr = GitPtr<git_diff, git_diff_free>;
using StatusListPtr = GitPtr<git_status_list, git_status_list_free>;
using RevwalkPtr = GitPtr<git_revwalk, git_revwalk_free>;
using BlobPtr = GitPtr<git_blob, git_blob_free>;
using TagPtr = GitPtr<git_tag, git_tag_free>;
using SignaturePtr = GitPtr<git_signature, git_signature_free>;
using BranchIterPtr = GitPtr<git_branch_iterator, git_branch_iterator_free>;
using OdbPtr = GitPtr<git_odb, git_odb_free>;
using OdbObjPtr = GitPtr<git_odb_object, git_odb_object_free>;
using ReflogPtr = GitPtr<git_reflog, git_reflog_free>;

// The full hexadecimal form of an object id, as git prints it.
inline std::string oid_hex(const git_oid& id) {
  char buf[GIT_OID_HEXSZ + 1];
  git_oid_tostr(buf, sizeof buf, &id);
  return buf;
}
inline std::string oid_hex(const git_oid* id) { return oid_hex(*id); }

// Owns a git_strarray's contents.
struct StrArray {
  git_strarray a{};
  StrArray() = default;
  StrArray(const StrArray&) = delete;
  StrArray& operator=(const StrArray&) = delete;
  ~StrArray() { git_strarray_dispose(&a); }
};

// Owns a git_buf's contents.
struct Buf {
  git_buf b = GIT_BUF_INIT;
  Buf() = default;
  Buf(const Buf&) = delete;
  Buf& operator=(const Buf&) = delete;
  ~Buf() { git_buf_dispose(&b); }
};

// Opens exactly `path` (a working directory or a git directory; no search upwards).
Result<RepoPtr> open_repository(const std::filesystem::path& path, Libgit2Error* error = nullptr);

// "commit", "tree", "blob", "tag" or "unknown".
const char* object_type_name(git_object_t type);

}  // namespace ostrel::git_core
