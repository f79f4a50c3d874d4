#include "ostrel/common/run_dir.h"

#include "ostrel/common/utf8.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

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

std::filesystem::path ostrel_run_dir() {
  std::filesystem::path dir = run_dir_path();
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) {
    std::filesystem::create_directories(dir, ec);
    if (ec) throw std::system_error(ec, "cannot create run directory " + dir.string());
    // Only the run directory itself is narrowed; its parents may be shared folders.
    if (::chmod(dir.c_str(), 0700) != 0)
      throw std::system_error(errno, std::generic_category(), "cannot restrict run directory " + dir.string());
  }
  return dir;
}

}  // namespace ostrel
