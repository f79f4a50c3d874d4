/*
 * Opens repositories through libgit2 and turns its failures into the program's own errors. A
 * failing call's code is joined with libgit2's last error into a Libgit2Error, which
 * libgit2_error_text writes out and git_failure can wrap in a code word and a context. Opening
 * runs ensure_libgit2 first, so the library is set up before its first use here. The last error
 * belongs to the calling thread and later libgit2 calls may replace it, so it must be read right
 * after the failure.
 */
#include "ostrel/git/handles.h"

#include <sys/stat.h>

#include <mutex>

namespace ostrel::git {
namespace {

// Null for a class not listed, which libgit2_error_text shows as "Unknown" beside the number.
const char* class_name(int klass) {
  switch (klass) {
    case GIT_ERROR_NOMEMORY: return "NoMemory";
    case GIT_ERROR_OS: return "Os";
    case GIT_ERROR_INVALID: return "Invalid";
    case GIT_ERROR_REFERENCE: return "Reference";
    case GIT_ERROR_ZLIB: return "Zlib";
    case GIT_ERROR_REPOSITORY: return "Repository";
    case GIT_ERROR_CONFIG: return "Config";
    case GIT_ERROR_REGEX: return "Regex";
    case GIT_ERROR_ODB: return "Odb";
    case GIT_ERROR_INDEX: return "Index";
    case GIT_ERROR_OBJECT: return "Object";
    case GIT_ERROR_NET: return "Net";
    case GIT_ERROR_TAG: return "Tag";
    case GIT_ERROR_TREE: return "Tree";
    case GIT_ERROR_INDEXER: return "Indexer";
    case GIT_ERROR_SSL: return "Ssl";
    case GIT_ERROR_SUBMODULE: return "Submodule";
    case GIT_ERROR_THREAD: return "Thread";
    case GIT_ERROR_STASH: return "Stash";
    case GIT_ERROR_CHECKOUT: return "Checkout";
    case GIT_ERROR_FETCHHEAD: return "FetchHead";
    case GIT_ERROR_MERGE: return "Merge";
    case GIT_ERROR_SSH: return "Ssh";
    case GIT_ERROR_FILTER: return "Filter";
    case GIT_ERROR_REVERT: return "Revert";
    case GIT_ERROR_CALLBACK: return "Callback";
    case GIT_ERROR_CHERRYPICK: return "CherryPick";
    case GIT_ERROR_DESCRIBE: return "Describe";
    case GIT_ERROR_REBASE: return "Rebase";
    case GIT_ERROR_FILESYSTEM: return "Filesystem";
    case GIT_ERROR_PATCH: return "Patch";
    case GIT_ERROR_WORKTREE: return "Worktree";
    case GIT_ERROR_SHA: return "Sha1";
    case GIT_ERROR_HTTP: return "Http";
    case GIT_ERROR_INTERNAL: return "Internal";
    default: return nullptr;
  }
}

// Null for a code not listed, GIT_ERROR among them; the text then leaves the code out altogether,
// unlike an unknown class.
const char* code_name(int code) {
  switch (code) {
    case GIT_ENOTFOUND: return "NotFound";
    case GIT_EEXISTS: return "Exists";
    case GIT_EAMBIGUOUS: return "Ambiguous";
    case GIT_EBUFS: return "BufSize";
    case GIT_EUSER: return "User";
    case GIT_EBAREREPO: return "BareRepo";
    case GIT_EUNBORNBRANCH: return "UnbornBranch";
    case GIT_EUNMERGED: return "Unmerged";
    case GIT_ENONFASTFORWARD: return "NotFastForward";
    case GIT_EINVALIDSPEC: return "InvalidSpec";
    case GIT_ECONFLICT: return "Conflict";
    case GIT_ELOCKED: return "Locked";
    case GIT_EMODIFIED: return "Modified";
    case GIT_EAUTH: return "Auth";
    case GIT_ECERTIFICATE: return "Certificate";
    case GIT_EAPPLIED: return "Applied";
    case GIT_EPEEL: return "Peel";
    case GIT_EEOF: return "Eof";
    case GIT_EINVALID: return "Invalid";
    case GIT_EUNCOMMITTED: return "Uncommitted";
    case GIT_EDIRECTORY: return "Directory";
    case GIT_EMERGECONFLICT: return "MergeConflict";
    case GIT_EMISMATCH: return "HashsumMismatch";
    case GIT_EINDEXDIRTY: return "IndexDirty";
    case GIT_EAPPLYFAIL: return "ApplyFail";
    case GIT_EOWNER: return "Owner";
    default: return nullptr;
  }
}

}  // namespace

// May be called from several threads and any number of times: call_once makes late callers wait
// until the first has finished the setup.
void ensure_libgit2() {
  static std::once_flag once;
  std::call_once(once, [] {
    git_libgit2_init();
    // Extensions git writes in repositories our users keep (linked worktrees with their own
    // configuration, partial clones); libgit2 refuses to open them unless told they are fine.
    const char* extensions[] = {"worktreeconfig", "partialclone", "preciousobjects"};
    // The option is global to libgit2 and needs the library initialised, so it follows
    // git_libgit2_init and comes before a repository is opened.
    git_libgit2_opts(GIT_OPT_SET_EXTENSIONS, extensions, sizeof extensions / sizeof extensions[0]);
  });
}

Libgit2Error last_libgit2_error(int code) {
  Libgit2Error e;
  e.code = code;
  // Without a message the class and text keep their defaults, and only the code tells what
  // happened.
  if (const git_error* err = git_error_last(); err && err->message) {
    e.klass = err->klass;
    e.message = err->message;
  }
  return e;
}

std::string last_libgit2_message() {
  const git_error* e = git_error_last();
  return e && e->message ? e->message : "unknown libgit2 error";
}

// A missing repository may read "could not find it; class=Repository (6); code=NotFound (-3)". The
// class part is left out for GIT_ERROR_NONE.
std::string libgit2_error_text(const Libgit2Error& e) {
  std::string out = e.message;
  if (e.klass != GIT_ERROR_NONE) {
    const char* name = class_name(e.klass);
    out += "; class=" + std::string(name ? name : "Unknown") + " (" + std::to_string(e.klass) + ")";
  }
  if (const char* name = code_name(e.code); name && e.code != GIT_ERROR)
    out += "; code=" + std::string(name) + " (" + std::to_string(e.code) + ")";
  return out;
}

Error git_failure(std::string_view code_word, std::string_view context, std::string_view error_text) {
  std::string msg;
  // The five extra bytes are ": ", " (" and ")".
  msg.reserve(code_word.size() + context.size() + error_text.size() + 5);
  msg.append(code_word).append(": ").append(context).append(" (").append(error_text).append(")");
  return internal_error(std::move(msg));
}

Error git_failure(std::string_view code_word, std::string_view context, const Libgit2Error& error) {
  return git_failure(code_word, context, libgit2_error_text(error));
}

// `error`, when given, is written only on failure, for callers that need the code itself and not
// just the text.
Result<RepoPtr> open_repository(const std::filesystem::path& path, Libgit2Error* error) {
  ensure_libgit2();
  git_repository* raw = nullptr;
  // NO_SEARCH keeps libgit2 from walking up to a parent folder: a plain folder inside a repository
  // fails instead of opening the one around it.
  int rc = git_repository_open_ext(&raw, path.c_str(), GIT_REPOSITORY_OPEN_NO_SEARCH, nullptr);
  if (rc != 0) {
    Libgit2Error e = last_libgit2_error(rc);
    if (error) *error = e;
    return internal_error(libgit2_error_text(e));
  }
  return RepoPtr(raw);
}

// libgit2 ends folder paths with a slash: "/srv/repo/" becomes "/srv/repo", while "/" alone stays.
// `path` must not be null.
std::string libgit2_folder(const char* path) {
  std::string text = path;
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

// Finds the top of the working tree for a path that may name either the tree or its git directory.
// A bare repository, or a path that does not open, gives back the path unchanged.
std::filesystem::path tree_root_of(const std::filesystem::path& registered) {
  struct stat st {};
  // Only the presence of ".git" counts, since it is a file and not a folder in a linked worktree;
  // the repository need not be opened then.
  if (::lstat((registered / ".git").c_str(), &st) == 0) return registered;
  auto repo = open_repository(registered);
  if (!repo) return registered;
  const char* workdir = git_repository_workdir(repo->get());
  return workdir ? std::filesystem::path(libgit2_folder(workdir)) : registered;
}

}  // namespace ostrel::git
