// Which working-tree files git reads through a clean filter program before it compares them. git
// runs the `filter.<name>.clean` or `.process` program that a path's `filter` attribute names;
// libgit2 runs none, so a count or diff of such a file must come from git. A read starts no program
// the repository's own configuration names (repository_programs.h), so only the user's and the
// system's definitions count.
#pragma once

#include <git2.h>

#include <set>
#include <string>

namespace ostrel::git {

class CleanFilters {
 public:
  // Reads the definitions once: the repository's configuration at the system and user levels,
  // and the file GIT_CONFIG_GLOBAL names, which git reads instead of the user's own.
  explicit CleanFilters(git_repository* repo);

  // No filter is defined outside the repository: no path needs an attribute look-up.
  bool none() const { return defined_.empty(); }

  // Whether git would pass the working-tree file `path` through a defined filter program. Only a
  // regular file is filtered; a symbolic link is compared by its own text.
  bool applies(const std::string& path) const;

 private:
  git_repository* repo_;
  std::set<std::string> defined_;  // filter names
};

}  // namespace ostrel::git
