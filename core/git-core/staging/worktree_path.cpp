/*
 * Walks a caller's path with lstat, which reports a link itself and not its target, and gives back
 * a refusal text or nothing; neither check opens a file.
 */
#include "staging/worktree_path.h"

#include <sys/stat.h>

#include "ostrel/common/text.h"

namespace ostrel::git_core::staging {

std::optional<std::string> refuse_beyond_symlink(const std::filesystem::path& workdir, std::string_view rel) {
  std::filesystem::path at = workdir;
  std::size_t start = 0;
  // Only components followed by a slash are tested: for "a/b/c.txt" the loop looks at "a" and
  // "a/b", so a last component that is itself a link passes.
  for (std::size_t slash = rel.find('/'); slash != std::string_view::npos; slash = rel.find('/', start)) {
    at /= std::string(rel.substr(start, slash - start));
    start = slash + 1;
    struct stat st {};
    if (::lstat(at.c_str(), &st) != 0) return std::nullopt;  // nothing beneath a missing folder
    if (S_ISLNK(st.st_mode)) return "'" + bounded_quote(rel) + "' is beyond a symbolic link";
  }
  return std::nullopt;
}

std::optional<std::string> refuse_special_file(const std::filesystem::path& workdir, std::string_view rel) {
  struct stat st {};
  if (::lstat((workdir / std::string(rel)).c_str(), &st) != 0) return std::nullopt;
  if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode) || S_ISDIR(st.st_mode)) return std::nullopt;
  return bounded_quote(rel) + ": can only add regular files, symbolic links or git-directories";
}

}  // namespace ostrel::git_core::staging
