/*
 * Replaces an installed folder with the contents of an archive. install_archive resolves the real
 * folder, unpacks into a temporary one beside it, checks its shape and then swaps the two by
 * rename. After a successful swap the staging path holds the previous copy, so the same cleanup
 * call removes either a failed update or the old version. check_installed_copy is a separate test
 * that install_archive does not run itself.
 */
#include "updater/install.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include "ostrel/common/logging.h"
#include "updater/archive.h"

namespace ostrel::desktop::updater {
namespace fs = std::filesystem;
namespace {

// lstat does not follow links, so a link to a program does not count. Any one of the three execute
// bits is enough.
bool is_real_file(const fs::path& p, bool executable = false) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (!executable || (st.st_mode & 0111));
}

bool is_real_folder(const fs::path& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// What makes `folder` a copy: the program and the folder of its sidecars.
Result<> check_copy_shape(const fs::path& folder, std::string_view what) {
  if (!is_real_file(folder / kAppProgramName, true))
    return failed_precondition(std::string(what) + " has no program \"" + kAppProgramName + "\"");
  if (!is_real_folder(folder / kSidecarsFolderName))
    return failed_precondition(std::string(what) + " has no folder \"" + kSidecarsFolderName + "\"");
  return success();
}

std::string system_text(int err) { return std::generic_category().message(err); }

void remove_folder(const fs::path& folder) {
  std::error_code ec;
  fs::remove_all(folder, ec);
  if (ec) spdlog::warn("updater: unable to remove {}: {}", folder.string(), ec.message());
}

// Trades the places of `a` and `b` in one step; where the file system cannot, moves `b` aside,
// `a` into its place, and `b` back on failure.
Result<> swap_folders(const fs::path& a, const fs::path& b) {
  if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0) return success();
  // These two codes mean that the exchange is not supported here, so the renames below are tried.
  // Other errors would not be cured by them.
  if (errno != EINVAL && errno != ENOSYS) return internal_error("unable to swap in the update: " + system_text(errno));
  fs::path aside = a.string() + "-previous";
  if (::rename(b.c_str(), aside.c_str()) != 0)
    return internal_error("unable to swap in the update: " + system_text(errno));
  if (::rename(a.c_str(), b.c_str()) != 0) {
    // Saved first, because the rename back may overwrite errno.
    int err = errno;
    if (::rename(aside.c_str(), b.c_str()) != 0)
      return internal_error("unable to swap in the update, and the previous copy stayed at " + aside.string() + ": " +
                            system_text(err));
    return internal_error("unable to swap in the update: " + system_text(err));
  }
  // Puts the previous copy where the exchange would have left it, so that the caller finds it
  // under `a`.
  if (::rename(aside.c_str(), a.c_str()) != 0) remove_folder(aside);
  return success();
}

}  // namespace

Result<> check_installed_copy(const fs::path& copy) {
  std::error_code ec;
  fs::path folder = fs::canonical(copy, ec);
  if (ec) return failed_precondition("the installed copy " + copy.string() + " cannot be found: " + ec.message());
  // Climbs from the folder to the root, which is its own parent and ends the loop. "/opt/x" checks
  // "/opt/x", "/opt" and "/".
  for (fs::path dir = folder;; dir = dir.parent_path()) {
    if (is_real_file(dir / "CMakeCache.txt") || (is_real_file(dir / "CMakeLists.txt") && is_real_folder(dir / "core")))
      return failed_precondition("updates are not installed into a build tree (" + folder.string() +
                                 "); nothing was changed");
    if (dir == dir.parent_path()) break;
  }
  return check_copy_shape(folder, "the installed copy " + folder.string());
}

Result<> install_archive(std::string_view archive, const fs::path& copy) {
  std::error_code ec;
  // Resolving links first makes the swap act on the real folder rather than on a link to it.
  fs::path target = fs::canonical(copy, ec);
  if (ec) return failed_precondition("the installed copy " + copy.string() + " cannot be found: " + ec.message());
  // "/opt/x" gives "/opt/.x.update-XXXXXX", beside the target because rename does not work across
  // file systems. mkdtemp writes the final name into `pattern` itself.
  std::string pattern = (target.parent_path() / ("." + target.filename().string() + ".update-XXXXXX")).string();
  if (!::mkdtemp(pattern.data()))
    return internal_error("unable to create a folder for the update beside " + target.string() + ": " +
                          system_text(errno));
  fs::path staging(pattern);
  // mkdtemp creates the folder with mode 0700, and it is about to become the installed copy, which
  // other users must be able to enter.
  if (::chmod(staging.c_str(), 0755) != 0) {
    int err = errno;
    remove_folder(staging);
    return internal_error("unable to prepare the update folder: " + system_text(err));
  }
  if (auto r = unpack_archive(archive, staging); !r) {
    remove_folder(staging);
    return r.error();
  }
  if (auto r = check_copy_shape(staging, "the update archive"); !r) {
    remove_folder(staging);
    return r.error();
  }
  if (auto r = swap_folders(staging, target); !r) {
    remove_folder(staging);
    return r.error();
  }
  remove_folder(staging);  // now the previous copy
  return success();
}

}  // namespace ostrel::desktop::updater
