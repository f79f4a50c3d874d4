#include "ostrel/common/run_dir.h"

#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ostrel/base/utf8.h"

namespace ostrel {
namespace {

Result<std::filesystem::path> home_dir() {
  if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home);
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir) return std::filesystem::path(pw->pw_dir);
  return not_found("home directory not found");
}

std::filesystem::path normal(const std::filesystem::path& p) {
  std::filesystem::path n = std::filesystem::absolute(p).lexically_normal();
  if (n.filename().empty() && n.has_relative_path()) n = n.parent_path();  // a trailing "/"
  return n;
}

Error unsafe(std::string_view what, const std::filesystem::path& path, const std::string& why) {
  return failed_precondition(std::string(what) + " " + path.string() + " " + why);
}

// Makes `dir` (its parent exists) if missing, then checks it is this user's real folder, narrowed
// to 0700. Looked at with lstat, so a symbolic link is seen as one; the narrowing does not follow
// one either.
Result<> own_folder(const std::filesystem::path& dir, std::string_view what) {
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0) {
    if (errno != ENOENT) return unsafe(what, dir, std::string("cannot be read: ") + std::strerror(errno));
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
      return unsafe(what, dir, std::string("cannot be created: ") + std::strerror(errno));
    if (::lstat(dir.c_str(), &st) != 0)
      return unsafe(what, dir, std::string("cannot be read: ") + std::strerror(errno));
  }
  if (S_ISLNK(st.st_mode)) return unsafe(what, dir, "is a symbolic link");
  if (!S_ISDIR(st.st_mode)) return unsafe(what, dir, "is not a folder");
  if (st.st_uid != ::geteuid()) return unsafe(what, dir, "is owned by another user");
  if ((st.st_mode & 07777) == 0700) return success();
  if (::fchmodat(AT_FDCWD, dir.c_str(), 0700, AT_SYMLINK_NOFOLLOW) != 0)
    return unsafe(what, dir, std::string("cannot be narrowed to mode 0700: ") + std::strerror(errno));
  return success();
}

// A user who may rename entries in a folder on the way to the run directory can swap the checked
// run directory for one of theirs at any later moment, so each folder on the way (as written and
// as resolved) must be this user's or root's, and one that others may write to must be sticky (as
// /tmp is), where only an entry's owner may move it. A symbolic link on the way must be this
// user's or root's too: its owner could point it elsewhere. Folders not made yet are left out:
// this runs before they are made (so none is made inside another user's folder) and again after.
Result<> check_folders_on_the_way(const std::filesystem::path& dir, std::string_view what) {
  std::filesystem::path written = normal(dir).parent_path();
  for (struct stat st{}; written.has_relative_path() && ::lstat(written.c_str(), &st) != 0 && errno == ENOENT;)
    written = written.parent_path();
  bool link_on_the_way = false;
  auto walk = [&](std::filesystem::path p) -> Result<> {
    for (;; p = p.parent_path()) {
      struct stat st {};
      if (::lstat(p.c_str(), &st) != 0)
        return unsafe(what, dir, "lies in " + p.string() + ", which cannot be read: " + std::strerror(errno));
      if (st.st_uid != 0 && st.st_uid != ::geteuid())
        return unsafe(what, dir, "lies in " + p.string() + ", which is owned by another user");
      if (S_ISDIR(st.st_mode) && (st.st_mode & (S_IWGRP | S_IWOTH)) && !(st.st_mode & S_ISVTX))
        return unsafe(what, dir, "lies in " + p.string() + ", which other users can write to");
      if (S_ISLNK(st.st_mode)) link_on_the_way = true;
      if (!p.has_relative_path()) return success();
    }
  };
  if (Result<> ok = walk(written); !ok || !link_on_the_way) return ok;
  // The folders the links lead to are checked as well.
  char real[PATH_MAX];
  if (!::realpath(written.c_str(), real))
    return unsafe(what, dir, std::string("cannot be resolved: ") + std::strerror(errno));
  return walk(real);
}

}  // namespace

Result<std::filesystem::path> user_data_folder() {
  std::filesystem::path data;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
    data = xdg;
  } else {
    auto home = home_dir();
    if (!home) return std::move(home).error();
    data = *home / ".local" / "share";
  }
  return data / "Ostrel";
}

Result<std::filesystem::path> run_dir_path() {
  if (const char* env = std::getenv("OSTREL_RUN_DIR"); env && *env && is_valid_utf8(env))
    return std::filesystem::path(env);
  auto data = user_data_folder();
  if (!data) return data;
  return *data / "run";
}

Result<> make_own_folder(const std::filesystem::path& dir, std::string_view what) {
  // The parents may be shared folders (the user's home, /tmp): made if missing, never narrowed.
  if (Result<> ok = check_folders_on_the_way(dir, what); !ok) return ok;
  if (dir.has_parent_path()) {
    std::error_code ec;
    const bool made = std::filesystem::create_directories(normal(dir).parent_path(), ec);
    if (ec) return unsafe(what, dir, "cannot be created: " + ec.message());
    if (made)
      if (Result<> ok = check_folders_on_the_way(dir, what); !ok) return ok;
  }
  return own_folder(dir, what);
}

bool in_run_dir(const std::filesystem::path& path) {
  auto run_path = run_dir_path();
  if (!run_path) return false;  // no home, so no run directory to keep private
  const std::filesystem::path run = normal(*run_path);
  const std::filesystem::path p = normal(path);
  return std::mismatch(run.begin(), run.end(), p.begin(), p.end()).first == run.end();
}

Result<> make_private_folder(const std::filesystem::path& folder) {
  if (!in_run_dir(folder)) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return failed_precondition("cannot create " + folder.string() + ": " + ec.message());
    return success();
  }
  auto run = ostrel_run_dir();
  if (!run) return std::move(run).error();
  // From the run directory down, one level at a time, so no level is made or used unchecked.
  const std::filesystem::path root = normal(*run);
  const std::filesystem::path target = normal(folder);
  std::filesystem::path dir = root;
  for (auto it = std::next(target.begin(), std::distance(root.begin(), root.end())); it != target.end(); ++it) {
    dir /= *it;
    if (Result<> ok = own_folder(dir, "run directory folder"); !ok) return ok;
  }
  return success();
}

Result<std::filesystem::path> ostrel_run_dir() {
  auto path = run_dir_path();
  if (!path) return path;
  const std::filesystem::path dir = *path;
  if (Result<> ok = make_own_folder(dir, "run directory"); !ok) return std::move(ok).error();
  for (const char* sub : {"security", "services"})
    if (Result<> ok = own_folder(dir / sub, "run directory folder"); !ok) return std::move(ok).error();
  return dir;
}

Result<> check_private_file(const std::filesystem::path& file, std::string_view what, const struct stat& st) {
  if (S_ISLNK(st.st_mode)) return unsafe(what, file, "is a symbolic link");
  if (!S_ISREG(st.st_mode)) return unsafe(what, file, "is not a regular file");
  if (st.st_uid != ::geteuid()) return unsafe(what, file, "is owned by another user");
  if ((st.st_mode & 077) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    return unsafe(what, file, std::string("is open to other users (mode ") + mode + ")");
  }
  return success();
}

}  // namespace ostrel
