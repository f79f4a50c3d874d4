#include "ostrel/common/run_dir.h"

#include "ostrel/common/utf8.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

namespace ostrel {
namespace {

std::filesystem::path home_dir() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir) return pw->pw_dir;
  throw std::system_error(std::make_error_code(std::errc::no_such_file_or_directory), "home directory not found");
}

}  // namespace

std::filesystem::path run_dir_path() {
  if (const char* env = std::getenv("OSTREL_RUN_DIR"); env && *env && is_valid_utf8(env)) return env;
  std::filesystem::path data;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) data = xdg;
  else data = home_dir() / ".local" / "share";
  return data / "Ostrel" / "run";
}

namespace {

std::filesystem::path normal(const std::filesystem::path& p) {
  std::filesystem::path n = std::filesystem::absolute(p).lexically_normal();
  if (n.filename().empty() && n.has_relative_path()) n = n.parent_path();  // a trailing "/"
  return n;
}

// Narrows one folder that this user owns to 0700; others' folders are left as they are.
void narrow_folder(const std::filesystem::path& dir) {
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return;
  if ((st.st_mode & 07777) == 0700) return;
  if (::chmod(dir.c_str(), 0700) != 0)
    throw std::system_error(errno, std::generic_category(), "cannot restrict " + dir.string());
}

}  // namespace

bool in_run_dir(const std::filesystem::path& path) {
  try {
    const std::filesystem::path run = normal(run_dir_path());
    const std::filesystem::path p = normal(path);
    return std::mismatch(run.begin(), run.end(), p.begin(), p.end()).first == run.end();
  } catch (const std::exception&) {
    return false;  // no home, so no run directory to keep private
  }
}

void make_private_folder(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) throw std::system_error(ec, "cannot create " + folder.string());
  if (!in_run_dir(folder)) return;
  const std::filesystem::path run = normal(run_dir_path());
  for (std::filesystem::path dir = normal(folder);; dir = dir.parent_path()) {
    narrow_folder(dir);
    if (dir == run || dir == dir.parent_path()) break;
  }
}

std::filesystem::path ostrel_run_dir() {
  std::filesystem::path dir = run_dir_path();
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) {
    std::filesystem::create_directories(dir, ec);
    if (ec) throw std::system_error(ec, "cannot create run directory " + dir.string());
  }
  // Only the run directory itself is narrowed; its parents may be shared folders.
  narrow_folder(dir);
  return dir;
}

}  // namespace ostrel
