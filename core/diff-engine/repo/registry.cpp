/*
 * Finds the working directory behind a repository id by way of the registry folder in the run
 * directory. Nothing is cached, so each lookup checks the run directory again.
 */
#include "repo/registry.h"

#include <spdlog/spdlog.h>

#include <cstdlib>
#include <system_error>

#include "ostrel/common/run_dir.h"
#include "ostrel/formats/repo_registry.h"

namespace ostrel::diff_engine::repo {

namespace fs = std::filesystem;

std::optional<fs::path> repo_registry_path() {
  // A run directory that is not this user's own is never read: its registry could be anyone's.
  auto checked = ostrel_run_dir();
  if (!checked) {
    spdlog::warn("Run directory unavailable error={}", checked.error().message);
    return std::nullopt;
  }
  const fs::path repos = *checked / "repos";
  std::error_code ec;
  // A folder that already exists is not an error here.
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
  // The reader takes the run directory itself, so "<run>/repos" is cut back to "<run>".
  return formats::read_repo_registry(registry->parent_path(), repo_id);
}

}  // namespace ostrel::diff_engine::repo
