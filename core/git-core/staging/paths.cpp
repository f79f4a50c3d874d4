/*
 * Stages and unstages whole paths by editing the index through libgit2. Each given path is first
 * reduced to a plain relative one, then staging takes content from the working tree while
 * unstaging takes entries back from HEAD's tree. Both change the index in memory and write it once
 * after the last path, so an error partway leaves the index file as it was.
 */
#include "staging/paths.h"

#include <sys/stat.h>

#include "base/libgit2.h"
#include "ostrel/common/text.h"
#include "repo/paths.h"
#include "staging/worktree_path.h"

namespace ostrel::git_core::staging {
namespace {

Result<> internal(std::string_view frame, std::string_view detail) {
  std::string msg(frame);
  msg += detail;
  return Error{ErrorCode::kInternal, msg};
}

// Call it straight after the failing libgit2 call, since a later call can replace the stored
// error.
std::string git_error_now(int rc) { return libgit2_error_text(last_libgit2_error(rc)); }

}  // namespace

// Returns the refusal text, or nothing when the path may go on. Just the first component is tested
// for "." and "..": "a/../b" passes here and is resolved in index_path_as_git_reads.
std::optional<std::string> check_index_path(std::string_view path) {
  if (path.empty()) return "repo path should not be empty";
  // The path later goes to libgit2 through c_str(), where it would end at the NUL and name another
  // file.
  if (path.find('\0') != std::string_view::npos) return std::string(repo::kNulInPathText);
  const std::string quoted = "repo path `" + bounded_quote(path) + "`";
  if (path.front() == '/') return quoted + " should be relative";
  std::string_view first = path.substr(0, path.find('/'));
  if (first == ".") return quoted + " should not start with `.`";
  if (first == "..") return quoted + " should not start with `..`";
  return std::nullopt;
}

Result<std::string> index_path_as_git_reads(std::string_view path, const std::filesystem::path& root) {
  if (auto bad = check_index_path(path)) return internal_error(std::move(*bad));
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // With `<=` a path ending in "/" gets one last empty component, which is skipped. "a//b/./../c/"
  // collects a and b, drops b at "..", adds c, and comes out as "a/c/".
  while (start <= path.size()) {
    std::size_t slash = path.find('/', start);
    std::string_view comp =
        path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (comp == "..") {
      // "a/../../b" has used up its one part by the second "..", so it would climb above the root.
      if (parts.empty()) {
        std::string shown = root.string();
        while (shown.size() > 1 && shown.back() == '/') shown.pop_back();
        return internal_error("'" + bounded_quote(path) + "' is outside repository at '" + bounded_quote(shown) + "'");
      }
      parts.pop_back();
    } else if (!comp.empty() && comp != ".") {
      parts.push_back(comp);
    }
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  if (parts.empty()) return internal_error("repo path `" + bounded_quote(path) + "` names the whole working tree");
  std::string out;
  for (std::string_view p : parts) {
    if (!out.empty()) out.push_back('/');
    out.append(p);
  }
  // A final "/" stays: git takes "x/" only for a folder.
  if (path.back() == '/') out.push_back('/');
  return out;
}

Result<> stage_paths(const std::filesystem::path& workdir, const std::vector<std::string>& paths) {
  auto repo = open_repository(workdir);
  if (!repo) return internal("Failed to open repo: ", repo.error().message);
  git_index* raw_index = nullptr;
  if (int rc = git_repository_index(&raw_index, repo->get()); rc != 0)
    return internal("Failed to open index: ", git_error_now(rc));
  IndexPtr index(raw_index);
  const char* root = git_repository_workdir(repo->get());
  if (!root) return internal("No working directory", "");
  const std::filesystem::path root_path(root);

  for (const std::string& given : paths) {
    // Read as git reads it, so nothing outside the tree is looked at.
    auto as_read = index_path_as_git_reads(given, root_path);
    // Keeps the refusal until lstat has run, because the message speaks of a file or a deletion
    // depending on what is there.
    std::optional<std::string> bad;
    if (!as_read) bad = as_read.error().message;
    const std::string path = as_read ? *as_read : given;
    // Nothing beneath a symbolic link is read: the content would come from outside the tree.
    if (!bad) bad = refuse_beyond_symlink(root_path, path);
    struct stat st {};
    // lstat: a symbolic link is staged as the link it is, also when its target is missing.
    const bool present = ::lstat((root_path / path).c_str(), &st) == 0;
    // A FIFO or device is never opened: reading it would block or never end. As git add does,
    // an untracked one is passed over and a tracked one refused.
    if (present && !bad) {
      if (auto special = refuse_special_file(root_path, path)) {
        if (git_index_get_bypath(index.get(), path.c_str(), 0) == nullptr) continue;
        bad = std::move(special);
      }
    }
    const std::string shown = bounded_quote(given);
    if (bad) return internal((present ? "Failed to stage file " : "Failed to stage deletion ") + shown + ": ", *bad);
    if (!present) {
      if (int rc = git_index_remove_bypath(index.get(), path.c_str()); rc != 0)
        return internal("Failed to stage deletion " + shown + ": ", git_error_now(rc));
      continue;
    }
    // Writes the blob to the object database now, while the new entry reaches the index file with
    // the write after the loop.
    if (int rc = git_index_add_bypath(index.get(), path.c_str()); rc != 0)
      return internal("Failed to stage file " + shown + ": ", git_error_now(rc));
  }
  if (int rc = git_index_write(index.get()); rc != 0) return internal("Failed to write index: ", git_error_now(rc));
  return success();
}

Result<> unstage_paths(const std::filesystem::path& workdir, const std::vector<std::string>& paths) {
  auto repo = open_repository(workdir);
  if (!repo) return internal("Failed to open repo: ", repo.error().message);
  // An empty list names nothing; it must not turn into "every path".
  if (paths.empty()) return success();
  const char* root = git_repository_workdir(repo->get());
  if (!root) return internal("No working directory", "");
  std::vector<std::string> read_paths;
  for (const std::string& p : paths) {
    if (p.find('\0') != std::string::npos) return internal("Failed to unstage files: ", repo::kNulInPathText);
    // "sub/../a.txt" names a.txt, as for git; a path out of the tree names nothing of it.
    auto as_read = index_path_as_git_reads(p, root);
    if (!as_read) return internal("Failed to unstage files: ", as_read.error().message);
    read_paths.push_back(std::move(*as_read));
  }

  git_reference* raw_head = nullptr;
  // Fails in a repository without commits, as there is no HEAD commit to go back to.
  if (int rc = git_repository_head(&raw_head, repo->get()); rc != 0)
    return internal("Failed to get HEAD: ", git_error_now(rc));
  ReferencePtr head(raw_head);
  git_object* raw_commit = nullptr;
  if (int rc = git_reference_peel(&raw_commit, head.get(), GIT_OBJECT_COMMIT); rc != 0)
    return internal("Failed to peel HEAD: ", git_error_now(rc));
  ObjectPtr commit(raw_commit);

  const char* frame = "Failed to unstage files: ";
  git_tree* raw_tree = nullptr;
  if (int rc = git_commit_tree(&raw_tree, reinterpret_cast<git_commit*>(commit.get())); rc != 0)
    return internal(frame, git_error_now(rc));
  TreePtr tree(raw_tree);
  git_index* raw_index = nullptr;
  if (int rc = git_repository_index(&raw_index, repo->get()); rc != 0) return internal(frame, git_error_now(rc));
  IndexPtr index(raw_index);

  std::vector<char*> specs;
  specs.reserve(read_paths.size());
  // The pointers lead into read_paths, which must stay unchanged until the diff is made.
  for (const std::string& p : read_paths) specs.push_back(const_cast<char*>(p.c_str()));
  git_diff_options opts = GIT_DIFF_OPTIONS_INIT;
  // Literal paths: "pages/[id].tsx" is one file, and a folder covers its contents.
  opts.flags = GIT_DIFF_DISABLE_PATHSPEC_MATCH;
  opts.pathspec.strings = specs.data();
  opts.pathspec.count = specs.size();
  git_diff* raw_diff = nullptr;
  // HEAD is the old side and the index the new one, so a delta is something staged. A path with
  // nothing staged yields no delta and is no error.
  if (int rc = git_diff_tree_to_index(&raw_diff, repo->get(), tree.get(), index.get(), &opts); rc != 0)
    return internal(frame, git_error_now(rc));
  DiffPtr diff(raw_diff);

  // No rename search is run, so a staged rename shows as a deletion and an addition, and each of
  // the two paths is unstaged only if it was asked for.
  const std::size_t n = git_diff_num_deltas(diff.get());
  for (std::size_t i = 0; i < n; ++i) {
    const git_diff_delta* d = git_diff_get_delta(diff.get(), i);
    const char* path = d->old_file.path ? d->old_file.path : d->new_file.path;
    // A conflicted path holds entries at stages 1 to 3, which must go before the stage 0 entry is
    // settled below; not found is the ordinary case.
    if (int rc = git_index_conflict_remove(index.get(), path); rc != 0 && rc != GIT_ENOTFOUND)
      return internal(frame, git_error_now(rc));
    int rc = 0;
    // HEAD has no such path, so unstaging drops the entry. It may be gone already when the path
    // existed just as a conflict, hence the tolerance for not found.
    if (d->status == GIT_DELTA_ADDED || d->old_file.mode == 0) {
      rc = git_index_remove(index.get(), path, 0);
      if (rc == GIT_ENOTFOUND) rc = 0;
    } else {
      // The tree supplies mode, id and path but no stat data. Leaving that zeroed makes git
      // compare the working file's content next time; the file itself is not touched.
      git_index_entry entry{};
      entry.mode = d->old_file.mode;
      git_oid_cpy(&entry.id, &d->old_file.id);
      entry.path = d->old_file.path;
      rc = git_index_add(index.get(), &entry);
    }
    if (rc != 0) return internal(frame, git_error_now(rc));
  }
  if (int rc = git_index_write(index.get()); rc != 0) return internal(frame, git_error_now(rc));
  return success();
}

}  // namespace ostrel::git_core::staging
