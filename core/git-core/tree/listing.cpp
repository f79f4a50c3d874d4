/*
 * Builds a folder's listing from one of two sources and sorts it by name. For "WIP" the index
 * supplies the tracked names and a directory walk adds those the index did not give. For other
 * revisions the name is resolved to a commit, then to its root tree, then to the subfolder. A path
 * that does not lead to a folder in the commit gives an empty list, while a revision that cannot
 * be resolved is an error.
 */
#include "tree/listing.h"

#include <git2.h>
#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <set>

#include "base/libgit2.h"
#include "tree/index_scan.h"
#include "ostrel/base/utf8.h"

namespace ostrel::git_core::tree {

namespace fs = std::filesystem;
using gitclient::v1::TreeEntry;

namespace {

// The path joins folder and name, "src" and "a.rs" giving "src/a.rs"; in the root the name stands
// alone, without a leading slash.
TreeEntry entry(const std::string& id, const std::string& name, const std::string& folder, const char* kind) {
  TreeEntry e;
  e.set_id(id);
  e.set_name(name);
  e.set_path(folder.empty() ? name : folder + "/" + name);
  e.set_kind(kind);
  return e;
}

// Only folders inside the working directory are read.
bool stays_inside(const std::string& path) {
  // Judges the text alone: "src/../lib" is refused although it would end up inside, while a name
  // such as "..x" passes.
  fs::path p(path);
  if (p.is_absolute()) return false;
  for (const auto& part : p) {
    if (part == "..") return false;
  }
  return true;
}

// `tree` is the folder listed; `index` the index file to read, none for the repository's own
// "<tree>/.git/index" (which a linked worktree's ".git" file does not have: all its names are
// listed as untracked).
void list_wip(const fs::path& tree, const std::optional<fs::path>& index, const std::string& path,
              std::vector<TreeEntry>& out) {
  // Names the index already gave. The index goes first, so a tracked file deleted from disk stays
  // listed, and one still there is not repeated as untracked.
  std::set<std::string> seen;
  if (auto names = index ? scan_index_file_fast(*index, path) : scan_git_index_fast(tree, path)) {
    for (const auto& n : *names) {
      out.push_back(entry("FAST_INDEX", n.name, path, n.is_dir ? "tree" : "blob"));
      seen.insert(n.name);
    }
  }
  if (!stays_inside(path)) return;
  std::error_code ec;
  // With an error code instead of exceptions, a folder that is missing or unreadable just adds
  // nothing to the index's names.
  fs::directory_iterator it(path.empty() ? tree : tree / path, ec), end;
  if (ec) return;
  for (; it != end; it.increment(ec)) {
    if (ec) break;
    // Needs the same conversion as the index scan, or a tracked name with invalid bytes would not
    // be found in `seen`.
    std::string name = lossy_utf8(it->path().filename().native());
    if (name == ".git" || seen.count(name)) continue;
    std::error_code tec;
    // is_directory follows links, so the second test is what makes a link to a folder a "blob",
    // the type git stores for links.
    bool dir = it->is_directory(tec) && !it->is_symlink(tec);
    out.push_back(entry("UNTRACKED", name, path, dir ? "tree" : "blob"));
  }
}

Result<std::vector<TreeEntry>> fail_with_last(int rc) {
  return internal_error(libgit2_error_text(last_libgit2_error(rc)));
}

}  // namespace

Result<std::vector<TreeEntry>> collect_tree_list(const fs::path& repo, const std::string& commit_sha,
                                                 const std::string& path) {
  auto opened = open_repository(repo);
  if (!opened) return internal_error(opened.error().message);
  std::vector<TreeEntry> out;
  if (commit_sha == "WIP") {
    // A git folder registered in place of its tree (no ".git" there, core.worktree naming the tree)
    // lists the tree, with the git folder's index.
    struct stat st {};
    // Null for a bare repository, which then takes the other branch. The string belongs to the
    // repository, so `opened` must outlive its use.
    const char* workdir = git_repository_workdir(opened->get());
    if (::lstat((repo / ".git").c_str(), &st) != 0 && workdir)
      list_wip(libgit2_folder(workdir), fs::path(git_repository_path(opened->get())) / "index", path, out);
    else list_wip(repo, std::nullopt, path, out);
  } else {
    git_object* raw = nullptr;
    int rc = git_revparse_single(&raw, opened->get(), commit_sha.c_str());
    if (rc != 0) return fail_with_last(rc);
    ObjectPtr obj(raw);
    git_object* peeled = nullptr;
    // The revision may name an annotated tag; peeling follows it to its commit and fails for an
    // object that leads to none.
    rc = git_object_peel(&peeled, obj.get(), GIT_OBJECT_COMMIT);
    if (rc != 0) return fail_with_last(rc);
    CommitPtr commit(reinterpret_cast<git_commit*>(peeled));
    git_tree* root_raw = nullptr;
    rc = git_commit_tree(&root_raw, commit.get());
    if (rc != 0) return fail_with_last(rc);
    TreePtr root(root_raw);
    // Declared outside the block because `listed` may point into it until the loop below ends.
    TreePtr sub;
    git_tree* listed = root.get();
    if (!path.empty()) {
      git_tree_entry* te = nullptr;
      if (git_tree_entry_bypath(&te, root.get(), path.c_str()) != 0) {
        git_error_clear();
        return out;
      }
      GitPtr<git_tree_entry, git_tree_entry_free> holder(te);
      git_object* o = nullptr;
      // A file or a submodule at this path is not a folder to list, so the answer is empty too.
      // The error is cleared so that a later reader does not take it for its own.
      if (git_tree_entry_type(te) != GIT_OBJECT_TREE || git_tree_entry_to_object(&o, opened->get(), te) != 0) {
        git_error_clear();
        return out;
      }
      sub.reset(reinterpret_cast<git_tree*>(o));
      listed = sub.get();
    }
    std::size_t n = git_tree_entrycount(listed);
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
      const git_tree_entry* te = git_tree_entry_byindex(listed, i);
      char hex[GIT_OID_HEXSZ + 1];
      git_oid_tostr(hex, sizeof hex, git_tree_entry_id(te));
      std::string name = git_tree_entry_name(te);
      // The entry stays in the list with an empty name; the working-state listing replaces the
      // invalid bytes instead.
      if (!is_valid_utf8(name)) name.clear();
      git_object_t type = git_tree_entry_type(te);
      // A submodule's entry is of commit type and so ends up as "unknown".
      const char* kind = type == GIT_OBJECT_BLOB ? "blob" : type == GIT_OBJECT_TREE ? "tree" : "unknown";
      out.push_back(entry(hex, name, path, kind));
    }
  }
  // git orders a folder as if its name ended in "/", so "lib.rs" comes before folder "lib" in a
  // tree; here "lib" comes first.
  std::sort(out.begin(), out.end(), [](const TreeEntry& a, const TreeEntry& b) { return a.name() < b.name(); });
  return out;
}

}  // namespace ostrel::git_core::tree
