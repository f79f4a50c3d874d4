// What could give a path of one repository a content filter or a diff driver, read once per
// computation instead of once per path. libgit2 asks, for every path it filters or diffs,
// core.autocrlf and core.eol and the attribute files: the system's, core.attributesFile or the
// user's own, info/attributes, and the .gitattributes of each folder on the path, in the working
// tree or else in the index. A path none of them reaches needs neither lookup.
#pragma once

#include <git2.h>

#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace ostrel::git_core::status {

class AttributeSources {
 public:
  // `index` may be null (nothing can then be ruled out).
  AttributeSources(git_repository* repo, git_index* index);
  // The index's ".gitattributes" entries given as paths, the index itself unread.
  AttributeSources(git_repository* repo, const std::unordered_set<std::string>* index_files);

  // No attribute can reach `path`: it diffs by its content alone, with no driver.
  bool no_attributes(const std::string& path);
  // Nor any filter: its working-tree bytes are what a commit would store.
  bool no_filters(const std::string& path) { return !line_endings_configured_ && no_attributes(path); }
  // Some attribute may unset `diff` for `path` (`-diff`, `binary`, a macro): false only when every
  // attribute file that reaches it was read and names none of them.
  bool may_unset_diff(const std::string& path);
  // A folder on the path holds a `.gitattributes` that is a symbolic link in the working tree:
  // git reads none such, libgit2 follows it, so git must count the path.
  bool linked_file_on(const std::string& path);

 private:
  bool folder_free(const std::string& folder);

  void read_sources(git_repository* repo);

  git_index* index_ = nullptr;
  const std::unordered_set<std::string>* index_files_ = nullptr;
  std::optional<std::string> workdir_;
  bool repository_wide_ = true;  // a source for every path exists, or could not be ruled out
  bool line_endings_configured_ = true;
  std::unordered_map<std::string, bool> folders_;  // folder ("" for the top) -> holds no attribute file
  std::unordered_map<std::string, bool> linked_;   // folder -> its working-tree attribute file is a link
  std::unordered_map<std::string, bool> diff_;     // folder -> its attribute file may unset `diff`
};

}  // namespace ostrel::git_core::status
