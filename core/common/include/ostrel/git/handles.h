// libgit2 for every program: the one-time library set-up, owning handles for its objects, and
// its failures captured as text or as the shared error model.
#pragma once

#include <git2.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "ostrel/common/error.h"

namespace ostrel::git {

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
using ConfigIteratorPtr = GitPtr<git_config_iterator, git_config_iterator_free>;
using ReferencePtr = GitPtr<git_reference, git_reference_free>;
using ObjectPtr = GitPtr<git_object, git_object_free>;
using CommitPtr = GitPtr<git_commit, git_commit_free>;
using TreePtr = GitPtr<git_tree, git_tree_free>;
using TreeEntryPtr = GitPtr<git_tree_entry, git_tree_entry_free>;
using IndexPtr = GitPtr<git_index, git_index_free>;
using DiffPtr = GitPtr<git_diff, git_diff_free>;
using StatusListPtr = GitPtr<git_status_list, git_status_list_free>;
using RevwalkPtr = GitPtr<git_revwalk, git_revwalk_free>;
using BlobPtr = GitPtr<git_blob, git_blob_free>;
using TagPtr = GitPtr<git_tag, git_tag_free>;
using SignaturePtr = GitPtr<git_signature, git_signature_free>;
using BranchIterPtr = GitPtr<git_branch_iterator, git_branch_iterator_free>;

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

// The full hexadecimal form of an object id, as git prints it.
inline std::string oid_hex(const git_oid& id) {
  char buf[GIT_OID_HEXSZ + 1];
  git_oid_tostr(buf, sizeof buf, &id);
  return buf;
}
inline std::string oid_hex(const git_oid* id) { return oid_hex(*id); }

// Object ids as keys of a hash table: an id's first bytes are already evenly spread.
struct OidHash {
  std::size_t operator()(const git_oid& id) const {
    std::size_t h = 0;
    std::memcpy(&h, id.id, sizeof h);
    return h;
  }
};
struct OidEqual {
  bool operator()(const git_oid& a, const git_oid& b) const { return git_oid_equal(&a, &b) != 0; }
};

// A libgit2 failure captured right after the failing call (libgit2 keeps only the last error
// per thread).
struct Libgit2Error {
  int code = -1;  // the failing call's return value (GIT_ENOTFOUND, ...)
  int klass = 0;  // git_error_t; 0 when libgit2 recorded none
  std::string message;
};

// Captures git_error_last() for a call that returned `code`.
Libgit2Error last_libgit2_error(int code);

// libgit2's message for the last error of this thread, or "unknown libgit2 error".
std::string last_libgit2_message();

// "<message>; class=<Name> (<n>); code=<Name> (<n>)", each suffix only when present.
std::string libgit2_error_text(const Libgit2Error& e);

// INTERNAL "<code word>: <context> (<error text>)": a libgit2 or git failure in the domain.
Error git_failure(std::string_view code_word, std::string_view context, std::string_view error_text);
Error git_failure(std::string_view code_word, std::string_view context, const Libgit2Error& error);

// Opens exactly `path` (a working directory or a git directory; no search upwards). INTERNAL
// with libgit2_error_text() on failure; *error gets the captured failure.
Result<RepoPtr> open_repository(const std::filesystem::path& path, Libgit2Error* error = nullptr);

// A folder libgit2 names (a working directory, a git folder: always with a final "/") as the
// programs write folders, without it.
std::string libgit2_folder(const char* path);

// The folder the files of the repository registered at `registered` lie in, which every read of
// the tree joins repository-relative paths to: `registered` itself when it holds a ".git" (a
// folder or a file; nothing is opened), else the working tree of the repository opened there (a
// git folder registered in place of the tree core.worktree names), or `registered` again for a
// bare one or one that does not open (whose readers then find nothing).
std::filesystem::path tree_root_of(const std::filesystem::path& registered);

}  // namespace ostrel::git
