/*
 * Answers, for one repository, whether attribute files or line-ending settings could matter for a
 * path. The constructors run read_sources once; it starts from flags that assume the worst and
 * lowers them only when the sources were checked and found absent. The per-path questions then
 * test the top folder and each parent folder of the path, caching by folder, so paths in the same
 * folder share one probe. Nothing refreshes the caches, and the index or set passed in is kept as
 * a pointer that must outlive the object.
 */
#include "status/attribute_sources.h"

#include <sys/stat.h>

#include <cerrno>
#include <string_view>

#include "base/libgit2.h"
#include "ostrel/common/atomic_file.h"

namespace ostrel::git_core::status {

namespace {

// Whether a file may exist there: only a plain "no such entry" rules it out.
bool may_exist(const std::string& path) {
  // lstat also counts a dangling link as existing. An error such as EACCES gives true, since the
  // file could be there unseen.
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

// Any of the folders of a libgit2 search path (':'-separated) holding `name`.
bool search_path_holds(int level, const char* name) {
  Buf dirs;
  if (git_libgit2_opts(GIT_OPT_GET_SEARCH_PATH, level, &dirs.b) != 0) {
    git_error_clear();
    // A search path that cannot be read counts as holding the file, which keeps the caller from
    // ruling it out.
    return true;
  }
  std::string_view rest(dirs.b.ptr ? dirs.b.ptr : "", dirs.b.size);
  while (!rest.empty()) {
    std::size_t end = rest.find(':');
    // For "/a:/b" this takes "/a", then "/b"; on the last folder `end` is npos and substr returns
    // the whole rest.
    std::string_view dir = rest.substr(0, end);
    if (!dir.empty() && may_exist(std::string(dir) + "/" + name)) return true;
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return false;
}

// Any result other than GIT_ENOTFOUND counts as present, so a failed read is never taken for an
// unset value.
bool config_present(git_config* cfg, const char* name) {
  git_config_entry* entry = nullptr;
  int rc = git_config_get_entry(&entry, cfg, name);
  git_config_entry_free(entry);
  if (rc == GIT_ENOTFOUND) {
    git_error_clear();
    return false;
  }
  git_error_clear();
  return true;
}

}  // namespace

AttributeSources::AttributeSources(git_repository* repo, git_index* index) : index_(index) { read_sources(repo); }

AttributeSources::AttributeSources(git_repository* repo, const std::unordered_set<std::string>* index_files)
    : index_files_(index_files) {
  read_sources(repo);
}

void AttributeSources::read_sources(git_repository* repo) {
  if (const char* wd = git_repository_workdir(repo)) workdir_ = wd;
  git_config* raw = nullptr;
  // With neither an index nor a set, or with no readable config, both flags stay true:
  // no_attributes then answers false and may_unset_diff true for every path.
  if ((!index_ && !index_files_) || git_repository_config_snapshot(&raw, repo) != 0) {
    git_error_clear();
    return;
  }
  ConfigPtr cfg(raw);
  // core.autocrlf false converts nothing; any other value (true, input, or one libgit2 cannot
  // read) may. Any core.eol counts, whatever it says.
  int autocrlf = 0;
  int rc = git_config_get_bool(&autocrlf, cfg.get(), "core.autocrlf");
  git_error_clear();
  line_endings_configured_ =
      (rc == 0 && autocrlf) || (rc != 0 && rc != GIT_ENOTFOUND) || config_present(cfg.get(), "core.eol");
  // Each early return from here on leaves repository_wide_ true, because the source found could
  // apply to any path.
  if (config_present(cfg.get(), "core.attributesfile")) return;
  if (search_path_holds(GIT_CONFIG_LEVEL_XDG, "attributes")) return;
  if (search_path_holds(GIT_CONFIG_LEVEL_SYSTEM, "gitattributes")) return;
  // In a linked worktree the two items can name different folders, the shared one and the
  // worktree's own, so both places are tried.
  for (git_repository_item_t item : {GIT_REPOSITORY_ITEM_INFO, GIT_REPOSITORY_ITEM_GITDIR}) {
    Buf dir;
    if (git_repository_item_path(&dir.b, repo, item) != 0) {
      git_error_clear();
      return;
    }
    std::string base(dir.b.ptr, dir.b.size);
    if (!base.empty() && base.back() != '/') base.push_back('/');
    if (may_exist(base + (item == GIT_REPOSITORY_ITEM_INFO ? "attributes" : "info/attributes"))) return;
  }
  repository_wide_ = false;
}

// True only when the folder's file is in neither the index nor the working tree; either one could
// supply attributes. The callers return early while repository_wide_ is true, so index_ is not
// null when no set was given.
bool AttributeSources::folder_free(const std::string& folder) {
  if (auto it = folders_.find(folder); it != folders_.end()) return it->second;
  const std::string file = folder.empty() ? ".gitattributes" : folder + "/.gitattributes";
  bool in_index = false;
  if (index_files_) {
    in_index = index_files_->count(file) != 0;
  } else {
    std::size_t at = 0;
    in_index = git_index_find(&at, index_, file.c_str()) == 0;
    git_error_clear();
  }
  bool in_tree = workdir_ && may_exist(*workdir_ + file);
  bool free = !in_index && !in_tree;
  folders_.emplace(folder, free);
  return free;
}

bool AttributeSources::linked_file_on(const std::string& path) {
  if (!workdir_) return false;
  // lstat looks at the attribute file itself, so only a link in that very place counts; a missing
  // file is cached as false.
  auto linked = [&](const std::string& folder) {
    auto it = linked_.find(folder);
    if (it == linked_.end()) {
      struct stat st {};
      const std::string file = *workdir_ + (folder.empty() ? ".gitattributes" : folder + "/.gitattributes");
      it = linked_.emplace(folder, ::lstat(file.c_str(), &st) == 0 && S_ISLNK(st.st_mode)).first;
    }
    return it->second;
  };
  if (linked("")) return true;
  // For "a/b/c.txt" the folders tested are "a" and "a/b", after the top one above.
  for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    if (linked(path.substr(0, slash))) return true;
  }
  return false;
}

bool AttributeSources::may_unset_diff(const std::string& path) {
  if (repository_wide_) return true;
  auto folder_may = [&](const std::string& folder) {
    if (folder_free(folder)) return false;
    auto it = diff_.find(folder);
    if (it == diff_.end()) {
      // The working tree's file, as libgit2 reads it first; one only in the index is not read here.
      const std::string file = folder.empty() ? ".gitattributes" : folder + "/.gitattributes";
      std::optional<std::string> text;
      if (workdir_) text = read_file(*workdir_ + file);
      // A plain substring search, coarse on purpose of erring towards true: "*.c diff=cpp" or a
      // comment with the word "diff" also matches. A file that could not be read, or is only in
      // the index, leaves `text` empty and counts as may. "[attr]" matches because a macro can
      // hide the setting under another name.
      const bool may = !text || text->find("diff") != std::string::npos || text->find("binary") != std::string::npos ||
                       text->find("[attr]") != std::string::npos;
      it = diff_.emplace(folder, may).first;
    }
    return it->second;
  };
  if (folder_may("")) return true;
  for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    if (folder_may(path.substr(0, slash))) return true;
  }
  return false;
}

bool AttributeSources::no_attributes(const std::string& path) {
  if (repository_wide_) return false;
  if (!folder_free("")) return false;
  // One folder with an attribute file is enough to answer false, whatever patterns that file
  // contains.
  for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    if (!folder_free(path.substr(0, slash))) return false;
  }
  return true;
}

}  // namespace ostrel::git_core::status
