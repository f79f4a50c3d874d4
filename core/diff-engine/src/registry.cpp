/*
 * Maps a repository id to the path stored in the text file "<id>.path" of the "repos" folder under
 * the run directory. A lookup checks the id first, then finds that folder, creating it if needed,
 * and last reads and trims the file. Nothing is cached here, so a changed registry file counts
 * from the next lookup on. Lookup failures are returned as a LookupError with a text, and a
 * missing folder as an empty optional.
 */
#include "registry.h"

#include <spdlog/spdlog.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

#include "ostrel/common/run_dir.h"

namespace ostrel::diff_engine {

namespace fs = std::filesystem;

std::optional<fs::path> repo_registry_path() {
  fs::path run;
  try {
    run = ostrel_run_dir();
  } catch (const std::exception& e) {
    // The folder could not be made (or no home is known): warn, and use the path if any.
    const fs::path dir = [] {
      // This call may throw as well; the empty path then ends the lookup below without a warning.
      try {
        return run_dir_path();
      } catch (...) {
        return fs::path();
      }
    }();
    if (dir.empty()) return std::nullopt;
    const char* custom = std::getenv("OSTREL_RUN_DIR");
    if (custom != nullptr && *custom != '\0') {
      spdlog::warn("Failed to ensure custom run directory exists dir={} error={}", dir.string(), e.what());
    } else {
      spdlog::warn("Failed to ensure run directory exists dir={} error={}", dir.string(), e.what());
    }
    run = dir;
  }
  const fs::path repos = run / "repos";
  std::error_code ec;
  // A folder that exists already is no error here, so ec is set on real failures only.
  fs::create_directories(repos, ec);
  if (ec) {
    spdlog::warn("Failed to ensure repo registry directory dir={} error={}", repos.string(), ec.message());
    return std::nullopt;
  }
  return repos;
}

namespace {

std::string trim(const std::string& s) {
  const char* ws = " \t\n\r\f\v";
  const auto b = s.find_first_not_of(ws);
  if (b == std::string::npos) return {};
  const auto e = s.find_last_not_of(ws);
  return s.substr(b, e - b + 1);
}

}  // namespace

std::variant<fs::path, LookupError> resolve_repo_path(const std::string& repo_id) {
  // The id is one file-name component; anything else is simply not registered.
  if (repo_id.empty() || repo_id == "." || repo_id == ".." || repo_id.find('/') != std::string::npos ||
      repo_id.find('\0') != std::string::npos) {
    return LookupError{"registry entry for " + repo_id + " not found: " + std::strerror(ENOENT)};
  }
  const auto registry = repo_registry_path();
  if (!registry) return LookupError{"run directory unavailable"};
  const fs::path file = *registry / (repo_id + ".path");
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    return LookupError{"failed to read " + file.string() + ": " + std::strerror(errno)};
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return LookupError{"failed to read " + file.string()};
  // Trimming lets the file end in a newline; it also means that a registered path cannot begin or
  // end with blanks.
  const std::string path = trim(text.str());
  if (path.empty()) return LookupError{"registry file " + file.string() + " is empty"};
  return fs::path(path);
}

}  // namespace ostrel::diff_engine
