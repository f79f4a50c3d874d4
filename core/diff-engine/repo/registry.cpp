#include "repo/registry.h"

#include <spdlog/spdlog.h>

#include <cstdlib>
#include <system_error>

#include "ostrel/common/run_dir.h"
#include "ostrel/formats/repo_registry.h"

namespace ostrel::diff_engine::repo {

namespace fs = std::filesystem;

std::optional<fs::path> repo_registry_path() {
  fs::path run;
  try {
    run = ostrel_run_dir();
  } catch (const std::exception& e) {
    // The folder could not be made (or no home is known): warn, and use the path if any.
    const fs::path dir = [] {
      try {
        return run_dir_path();
      } catch (...) { return fs::path(); }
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
  fs::create_directories(repos, ec);
  if (ec) {
    spdlog::warn("Failed to ensure repo registry directory dir={} error={}", repos.string(), ec.message());
    return std::nullopt;
  }
  return repos;
}

Result<fs::path> resolve_repo_path(const std::string& repo_id) {
  const auto registry = repo_registry_path();
  if (!registry) return not_found("run directory unavailable");
  return formats::read_repo_registry(registry->parent_path(), repo_id);
}

}  // namespace ostrel::diff_engine::repo
